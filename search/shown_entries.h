// The distinct entries shown by a run of result lines: each shown matching line
// and partner kept once under an id, with the start of the collation key of the
// result lines that show it, once it is known to depend on the entry alone.
#ifndef QUILLANE_SEARCH_SHOWN_ENTRIES_H_
#define QUILLANE_SEARCH_SHOWN_ENTRIES_H_

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace quillane {

class ShownEntries {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // A table with room for about `expected` entries before it grows.
  explicit ShownEntries(size_t expected = 256);

  // The id of the entry `line`, `partner`, a new one (a copy) when it is first
  // seen. The partner must start where the line ends.
  uint32_t Intern(std::u16string_view line, std::u16string_view partner);
  // The id of an entry equal to `line`, `partner`, or kNone.
  uint32_t Find(std::u16string_view line, std::u16string_view partner) const;

  std::u16string_view Line(uint32_t id) const {
    const char16_t* entry = units_.data() + offsets_[id];
    return {entry + kHeaderUnits, Number(entry)};
  }
  // The partner, which starts where the line ends.
  std::u16string_view Partner(uint32_t id) const {
    const char16_t* entry = units_.data() + offsets_[id];
    return {entry + kHeaderUnits + Number(entry), Number(entry + 2)};
  }
  // The key prefix of every result line that shows entry `id`, once known.
  bool KeyOf(uint32_t id, uint64_t& high, uint64_t& low) const {
    const char16_t* entry = units_.data() + offsets_[id];
    if (entry[kKnownAt] == 0) return false;
    std::memcpy(&high, entry + kKeyAt, sizeof high);
    std::memcpy(&low, entry + kKeyAt + 4, sizeof low);
    return true;
  }
  void SetKey(uint32_t id, uint64_t high, uint64_t low) {
    char16_t* entry = units_.data() + offsets_[id];
    entry[kKnownAt] = 1;
    std::memcpy(entry + kKeyAt, &high, sizeof high);
    std::memcpy(entry + kKeyAt + 4, &low, sizeof low);
  }
  // The first unit kept for entry `id` (of its header, there even when its line
  // and partner are empty): reading it brings the entry into the cache.
  char16_t FirstUnit(uint32_t id) const { return units_[offsets_[id]]; }
  size_t size() const { return offsets_.size(); }

 private:
  // An entry, kept in units_: the line's length and the partner's (two units
  // each, high half first), whether its key prefix is known, the prefix, then its
  // text. Its header and text lie together, beside those of the other entries,
  // so that a lookup reads its slot and one place, both likely in the cache,
  // where the texts found in the fiches lie all over memory.
  static constexpr size_t kKnownAt = 4;
  static constexpr size_t kKeyAt = 5;
  static constexpr size_t kHeaderUnits = 13;
  static uint32_t Number(const char16_t* at) { return uint32_t{at[0]} << 16 | at[1]; }
  static uint32_t Hash(std::u16string_view line, std::u16string_view partner);
  // The slot that holds `line`, `partner`, or the empty slot where it would go.
  size_t SlotOf(std::u16string_view line, std::u16string_view partner, uint32_t hash) const;
  void Grow();

  std::vector<char16_t> units_;
  std::vector<size_t> offsets_;  // by id: where the entry starts in units_
  // The hash of an entry, then 1 + its id, or 0; a power of two of them, at
  // most half full, so that most lookups read one slot.
  std::vector<uint64_t> slots_;
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_SHOWN_ENTRIES_H_
