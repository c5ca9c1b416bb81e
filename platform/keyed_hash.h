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

// This process's key.
const HashKey& ProcessHashKey();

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
  void Compress(uint64_t word);

  uint64_t v0_, v1_, v2_, v3_;
  uint64_t tail_ = 0;  // the bytes past the last whole word, first in the low bits
  uint64_t length_ = 0;
};

using KeyedHash = SipHash<1, 3>;

// The hash of `text`, and of the pair `first`, `second`, under the process's key.
inline uint64_t HashText(std::u16string_view text) {
  return KeyedHash(ProcessHashKey()).Add(text).Finish();
}
inline uint64_t HashTexts(std::u16string_view first, std::u16string_view second) {
  return KeyedHash(ProcessHashKey()).AddNumber(first.size()).Add(first).Add(second).Finish();
}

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
inline void SipHash<kCompressRounds, kFinishRounds>::Compress(uint64_t word) {
  v3_ ^= word;
  for (int i = 0; i < kCompressRounds; ++i) Round(v0_, v1_, v2_, v3_);
  v0_ ^= word;
}

template <int kCompressRounds, int kFinishRounds>
inline SipHash<kCompressRounds, kFinishRounds>& SipHash<kCompressRounds, kFinishRounds>::Add(
    const void* bytes, size_t size) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  const unsigned char* const end = at + size;
  unsigned filled = length_ % 8;
  length_ += size;
  for (; filled != 0 && at != end; ++at) {
    tail_ |= uint64_t{*at} << (8 * filled);
    if (++filled == 8) {
      Compress(tail_);
      tail_ = 0;
      filled = 0;
    }
  }
  for (; end - at >= 8; at += 8) {
    uint64_t word;
    std::memcpy(&word, at, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    Compress(word);
  }
  for (; at != end; ++at, ++filled) tail_ |= uint64_t{*at} << (8 * filled);
  return *this;
}

template <int kCompressRounds, int kFinishRounds>
inline SipHash<kCompressRounds, kFinishRounds>& SipHash<kCompressRounds, kFinishRounds>::AddNumber(
    uint64_t number) {
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(number >> (8 * i));
  return Add(bytes, 8);
}

template <int kCompressRounds, int kFinishRounds>
inline uint64_t SipHash<kCompressRounds, kFinishRounds>::Finish() const {
  SipHash last = *this;
  last.Compress(last.tail_ | length_ << 56);
  last.v2_ ^= 0xFF;
  for (int i = 0; i < kFinishRounds; ++i) Round(last.v0_, last.v1_, last.v2_, last.v3_);
  return last.v0_ ^ last.v1_ ^ last.v2_ ^ last.v3_;
}

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_KEYED_HASH_H_
