// The distinct entries shown by a run of result lines: each shown matching line
// and partner kept once under an id, with the start of the collation key of the
// result lines that show it, once it is known to depend on the entry alone.
#ifndef QUILLANE_SEARCH_SHOWN_ENTRIES_H_
#define QUILLANE_SEARCH_SHOWN_ENTRIES_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillane {

class ShownEntries {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  struct Entry {
    const char16_t* text;  // the line, then the partner, back to back, kept here
    uint32_t line_length;
    uint32_t partner_length;
    // The key prefix of every result line that shows this entry, once known.
    uint64_t high = 0;
    uint64_t low = 0;
    bool key_known = false;
  };

  // A table with room for about `expected` entries before it grows.
  explicit ShownEntries(size_t expected = 256);

  // The id of the entry `line`, `partner`, a new one (a copy) when it is first
  // seen. The partner must start where the line ends.
  uint32_t Intern(std::u16string_view line, std::u16string_view partner);
  // The id of an entry equal to `line`, `partner`, or kNone.
  uint32_t Find(std::u16string_view line, std::u16string_view partner) const;

  Entry& operator[](uint32_t id) { return entries_[id]; }
  const Entry& operator[](uint32_t id) const { return entries_[id]; }
  size_t size() const { return entries_.size(); }

 private:
  static uint32_t Hash(std::u16string_view line, std::u16string_view partner);
  // The slot that holds `line`, `partner`, or the empty slot where it would go.
  size_t SlotOf(std::u16string_view line, std::u16string_view partner, uint32_t hash) const;
  void Grow();
  // Keeps a copy of the entry's text beside the others, which stay in the
  // cache where the texts found in the fiches lie all over memory.
  const char16_t* Keep(std::u16string_view line, std::u16string_view partner);

  static constexpr size_t kTextUnits = size_t{1} << 16;  // a chunk of texts

  std::vector<Entry> entries_;
  // The hash of an entry, then 1 + its id, or 0; a power of two of them, at
  // most half full, so that most lookups read one slot.
  std::vector<uint64_t> slots_;
  std::vector<std::u16string> texts_;  // never grown past their room: texts never move
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_SHOWN_ENTRIES_H_
