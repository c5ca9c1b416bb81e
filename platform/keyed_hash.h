// The hash of every table keyed by text read from a file: SipHash-1-3 under a
// key drawn from the kernel's random source once per process, so that no input
// can be made offline whose texts collide, as they can under a fixed hash.
//
// Promises: equal texts hash equal within one process; between processes the
// hashes differ, so nothing written, shown or ordered may depend on them. The
// first hash of a process draws the key (getrandom, else /dev/urandom before
// Linux 3.17); when neither gives one, it throws Error "Source aléatoire
// indisponible / No random source" (or what ThrowIfRunOut names) and draws
// again at the next hash.
// Thread-safe.
#ifndef QUILLANE_PLATFORM_KEYED_HASH_H_
#define QUILLANE_PLATFORM_KEYED_HASH_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quillane {

struct HashKey {
  uint64_t k0;
  uint64_t k1;
};

// A key drawn from the kernel's random source; Error when it has none.
HashKey DrawHashKey();

// This process's key, drawn once (inline: hashes are taken by the million).
inline const HashKey& ProcessHashKey() {
  static const HashKey key = DrawHashKey();
  return key;
}

// A hash fed in pieces: the same bytes give the same hash however they are cut.
// Rounds: the compression and finishing rounds of SipHash (1 and 3 here; the
// reference test vectors are for 2 and 4).
template <int kCompressRounds, int kFinishRounds>
class SipHash {
 public:
  explicit SipHash(const HashKey& key)
      : v0_(key.k0 ^ 0x736F6D6570736575u),
        v1_(key.k1 ^ 0x646F72616E646F6Du),
        v2_(key.k0 ^ 0x6C7967656E657261u),
        v3_(key.k1 ^ 0x7465646279746573u) {}

  SipHash& Add(const void* bytes, size_t size);
  SipHash& Add(std::u16string_view text) { return Add(text.data(), text.size() * 2); }
  // A number as 8 bytes: before a text, it makes a series of texts one
  // unambiguous message ("ab" then "c" hashes apart from "a" then "bc").
  SipHash& AddNumber(uint64_t number);
  uint64_t Finish() const;

 private:
  static uint64_t Rotate(uint64_t x, int b) { return x << b | x >> (64 - b); }
  static void Round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3);
  // The `size` (at most 8) bytes at `at`, the first in the low bits.
  static uint64_t Load(const unsigned char* at, size_t size);
  static void Compress(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3, uint64_t word);

  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;  // the bytes past the last whole word, first in the low bits
  uint64_t length_ = 0;
};

using KeyedHash = SipHash<1, 3>;

// The hash of `text`, and of the pair `first`, `second`, under the process's key.
uint64_t HashText(std::u16string_view text);
uint64_t HashTexts(std::u16string_view first, std::u16string_view second);

// For the standard tables: std::unordered_map<std::u16string, T, TextHash>.
struct TextHash {
  size_t operator()(std::u16string_view text) const { return HashText(text); }
};

// The rest is how.

template <int kCompressRounds, int kFinishRounds>
inline void SipHash<kCompressRounds, kFinishRounds>::Round(uint64_t& v0, uint64_t& v1, uint64_t& v2,
                                                           uint64_t& v3) {
  v0 += v1;
  v1 = Rotate(v1, 13);
  v1 ^= v0;
  v0 = Rotate(v0, 32);
  v2 += v3;
  v3 = Rotate(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = Rotate(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = Rotate(v1, 17);
  v1 ^= v2;
  v2 = Rotate(v2, 32);
}

template <int kCompressRounds, int kFinishRounds>
inline void SipHash<kCompressRounds, kFinishRounds>::Compress(uint64_t& v0, uint64_t& v1,
                                                              uint64_t& v2, uint64_t& v3,
                                                              uint64_t word) {
  v3 ^= word;
  for (int i = 0; i < kCompressRounds; ++i) Round(v0, v1, v2, v3);
  v0 ^= word;
}

template <int kCompressRounds, int kFinishRounds>
inline uint64_t SipHash<kCompressRounds, kFinishRounds>::Load(const unsigned char* at,
                                                              size_t size) {
  uint64_t word = 0;
  if (size == 8) {
    std::memcpy(&word, at, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
  }
  // A call to memcpy of a variable size would cost more than the bytes.
  switch (size) {
    case 7:
      word |= uint64_t{at[6]} << 48;
      [[fallthrough]];
    case 6:
      word |= uint64_t{at[5]} << 40;
      [[fallthrough]];
    case 5:
      word |= uint64_t{at[4]} << 32;
      [[fallthrough]];
    case 4:
      word |= uint64_t{at[3]} << 24;
      [[fallthrough]];
    case 3:
      word |= uint64_t{at[2]} << 16;
      [[fallthrough]];
    case 2:
      word |= uint64_t{at[1]} << 8;
      [[fallthrough]];
    case 1:
      word |= uint64_t{at[0]};
  }
  return word;
}

template <int kCompressRounds, int kFinishRounds>
inline SipHash<kCompressRounds, kFinishRounds>& SipHash<kCompressRounds, kFinishRounds>::Add(
    const void* bytes, size_t size) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  const size_t filled = length_ % 8;
  length_ += size;
  if (filled != 0) {
    const size_t taken = std::min(size, 8 - filled);
    tail_ |= Load(at, taken) << (8 * filled);
    if (filled + taken < 8) return *this;
    Compress(v0_, v1_, v2_, v3_, tail_);
    at += taken;
    size -= taken;
  }
  // The state in locals, which stay in registers through the loop.
  uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  for (; size >= 8; at += 8, size -= 8) Compress(v0, v1, v2, v3, Load(at, 8));
  v0_ = v0;
  v1_ = v1;
  v2_ = v2;
  v3_ = v3;
  tail_ = size == 0 ? 0 : Load(at, size);
  return *this;
}

template <int kCompressRounds, int kFinishRounds>
inline SipHash<kCompressRounds, kFinishRounds>& SipHash<kCompressRounds, kFinishRounds>::AddNumber(
    uint64_t number) {
  if (length_ % 8 != 0) {
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(number >> (8 * i));
    return Add(bytes, 8);
  }
  length_ += 8;
  Compress(v0_, v1_, v2_, v3_, number);
  return *this;
}

template <int kCompressRounds, int kFinishRounds>
inline uint64_t SipHash<kCompressRounds, kFinishRounds>::Finish() const {
  uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  Compress(v0, v1, v2, v3, tail_ | length_ << 56);
  v2 ^= 0xFF;
  for (int i = 0; i < kFinishRounds; ++i) Round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_KEYED_HASH_H_
