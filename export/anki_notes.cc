#include "export/anki_notes.h"

#include "fiche/case_fold.h"
#include "fiche/nfc.h"
#include "platform/utf.h"

namespace quillane {

namespace {

constexpr char16_t kFullwidthColon = u'\uFF1A';

// Appends `size` bytes of `value`, least significant first.
void AppendLittleEndian(uint64_t value, int size, std::string& out) {
  for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string AnkiDeckPart(std::u16string_view text) {
  std::u16string kept;
  for (const char16_t unit : text) {
    if (unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == u'"') continue;
    kept += unit == u':' ? kFullwidthColon : unit;
  }
  // Composing after the drops, so that a mark that stood after a dropped
  // character composes as it does when Anki reads the part again.
  const std::u16string part = ComposeNfc(kept);
  // White space is neither composed nor composes with its neighbours, nor is
  // a surrogate: trimming it keeps the part in NFC.
  size_t begin = 0, end = part.size();
  while (begin < end && IsWhiteSpace(part[begin])) ++begin;
  while (end > begin && IsWhiteSpace(part[end - 1])) --end;
  return Utf16ToUtf8(std::u16string_view(part).substr(begin, end - begin));
}

std::u16string AnkiDeckKey(std::string_view part) { return FoldCase(Utf8ToUtf16(part)); }

std::string AnkiDeckParts::Take(const std::string& part) {
  std::u16string key = AnkiDeckKey(part);
  if (taken_.insert(key).second) return part;
  // The key of `part` and a counter is the key of `part` and the counter, as
  // a fold of a concatenation is the concatenation of the folds.
  size_t& counter = counters_.try_emplace(key, 2).first->second;
  key += u' ';
  const size_t numbered_at = key.size();
  for (;; ++counter) {
    const std::string number = std::to_string(counter);
    key.resize(numbered_at);
    key.append(number.begin(), number.end());
    if (taken_.insert(key).second) {
      ++counter;
      return part + " " + number;
    }
  }
}

std::string AnkiGuid(std::string_view root_deck, std::string_view fiche_path,
                     std::u16string_view term, size_t rank) {
  return AnkiFicheGuids(root_deck, fiche_path).Of(term, rank);
}

// Each value is hashed with its length before it, so that no two lists of
// values give the same bytes.
AnkiFicheGuids::AnkiFicheGuids(std::string_view root_deck, std::string_view fiche_path) {
  std::string bytes;
  for (const std::string_view value : {root_deck, fiche_path}) {
    AppendLittleEndian(value.size(), 8, bytes);
    bytes += value;
  }
  start_ = Hashed((Hash{0x6C62272E07BB0142} << 64) | 0x62B821756295C58D, bytes);
}

std::string AnkiFicheGuids::Of(std::u16string_view term, size_t rank) const {
  Hash hash = start_;
  // The bytes of AppendLittleEndian, hashed as they come.
  const auto add = [&hash](uint64_t value, int size) {
    for (int i = 0; i < size; ++i) hash = Step(hash, static_cast<uint8_t>(value >> (8 * i)));
  };
  add(term.size(), 8);
  for (const char16_t unit : term) add(unit, 2);
  add(rank, 8);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string guid(32, '0');
  for (int i = 31; i >= 0; --i, hash >>= 4) guid[i] = kDigits[static_cast<int>(hash & 0xF)];
  return guid;
}

AnkiFicheGuids::Hash AnkiFicheGuids::Hashed(Hash hash, std::string_view bytes) {
  for (const char byte : bytes) hash = Step(hash, static_cast<unsigned char>(byte));
  return hash;
}

}  // namespace quillane
