// A text of a single-byte code page converted to its upper-case ANSI bytes, one
// byte per UTF-16 unit, through a table of every unit.
#ifndef QUILLANE_SEARCH_UPPER_BYTES_H_
#define QUILLANE_SEARCH_UPPER_BYTES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillane {

class UpperBytes {
 public:
  // `table`: 65,536 entries, for each unit its byte with flags above it (as
  // CodePage::SingleByteUpperTable gives them). Where the processor converts 16
  // units at once, the ASCII units are converted so, without the table, when
  // that gives the table's entry for each of them (A-Z for a-z, CR and LF one
  // byte, every other one itself); and so are U+00A0 to U+00FE when Latin-1
  // upper case gives the table's entry for each of them, as in windows-1252.
  explicit UpperBytes(std::vector<uint16_t> table);

  // Writes the byte of each of the `size` units of `in` to `out`; returns the
  // entries' bitwise OR, whose bits above the byte say whether any unit carries
  // a flag.
  uint16_t Convert(const char16_t* in, size_t size, unsigned char* out) const;

  // Which units are converted 16 at a time, without the table.
  enum class Runs { kNone, kAscii, kLatin1 };
  Runs runs() const { return runs_; }

 private:
  unsigned char LineEnd() const { return static_cast<unsigned char>(table_[u'\n']); }

  std::vector<uint16_t> table_;
  Runs runs_ = Runs::kNone;
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_UPPER_BYTES_H_
