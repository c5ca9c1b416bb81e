// The line list that holds one fiche, or one KVTML file, in memory.
#ifndef QUILLANE_FICHE_FICHE_LINES_H_
#define QUILLANE_FICHE_FICHE_LINES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fiche/code_page.h"
#include "platform/file_system.h"
#include "platform/huge_page_allocator.h"
#include "platform/memory_budget.h"
#include "platform/read_file.h"

namespace quillane {

// An ordered list of UTF-16 lines, indexed from 0. A line never holds CR, LF or
// U+2028. Line 0 of a fiche is its title; odd lines are terms, each followed by
// its translation.
class FicheLines {
 public:
  // What loading a file takes before its line ends are known, as a multiple of
  // its size: its bytes, then its UTF-16 text (twice the bytes of an ANSI
  // file). A file that cannot have that much memory counts as one that cannot
  // be opened. Its line index (8 bytes a line) is reserved once the text is
  // decoded, before it is built: a file whose index does not fit counts the
  // same.
  static constexpr unsigned kLoadMemoryFactor = 3;

  // Replaces the whole list by the lines of the file at `path` (absolute), read
  // through `file_system`.
  // The encoding comes from the first bytes: FF FE UTF-16LE, FE FF UTF-16BE,
  // EF BB BF UTF-8 (a character beyond U+FFFF becomes its surrogate pair, each
  // maximal ill-formed subpart one U+FFFD), else ANSI text in `ansi`. CR LF, CR, LF and U+2028 each
  // end a line; LF then CR is two ends. Any content loads; U+0000 is an ordinary character. Throws
  // CannotOpenFile when the file cannot be opened or read (a folder, no access) or would not fit in
  // memory: a file is not read when three times its size is more than the memory this process can
  // still take (the list then keeps what it held), nor decoded further when its line index does
  // not fit (the list is then empty). Memory is asked of `file_system`'s room, and reserved until
  // it is in use.
  void Load(FileSystem& file_system, const std::string& path, const CodePage& ansi);

  // Replaces the list by the lines of the file `name` of `folder`, read and
  // decoded as Load does: a UTF-16 file is read straight into the text, with
  // no copy, and the buffers are reused from file to file. Returns the failure
  // instead of throwing (kTooLarge also when the text or its index cannot have
  // the memory it needs); the list is then empty.
  ReadFailure Read(FileSystem& file_system, const Folder& folder, const std::string& name,
                   const CodePage& ansi);

  // Replaces the list by the lines of `bytes`, decoded as Load does. With a
  // room, the text's new buffer and then the index's are reserved in it before
  // they are taken: std::bad_alloc when either does not fit.
  void Decode(std::string_view bytes, const CodePage& ansi, MemoryRoom* memory = nullptr);

  // The saved form: FF FE, then every line in UTF-16LE followed by CR LF. A
  // fiche is saved by writing these bytes as a new file
  // (FileSystem::CreateNewFile), never over another.
  std::string Bytes() const;

  size_t Count() const { return starts_.size(); }
  // Line i; the empty string for any i >= Count(). The view is valid until the
  // list next changes.
  std::u16string_view Line(size_t i) const;
  // Adds a line; REQUIRES: no CR, LF or U+2028 in `line`.
  void Append(std::u16string_view line);
  // Line i becomes `line`; nothing happens for i >= Count().
  void Replace(size_t i, std::u16string_view line);
  void Clear();
  // Clear, and gives every buffer's memory back (Clear keeps it for reuse).
  void ReleaseMemory();
  // The bytes that its buffers hold, in use or kept for reuse.
  size_t HeldBytes() const;

  // The whole text, for fast scans: every line in order, each but the last
  // followed by its line end (CR LF, CR, LF or U+2028; lines added by Append or
  // Replace by LF), and the offset of line i in it. Anything after the last line
  // belongs to no line.
  std::u16string_view Text() const {
    return std::u16string_view(units_.data() + begin_, units_.size() - begin_);
  }
  size_t LineStart(size_t i) const { return starts_[i]; }

 private:
  // Buffers that grow without zero-filling what is written right after.
  using Units = std::vector<char16_t, UninitializedHugePageAllocator<char16_t>>;
  using Starts = std::vector<size_t, UninitializedHugePageAllocator<size_t>>;

  // Reads with `read` (ReadFailure(ReadBuffer&, const SizeCheck&)) into raw_,
  // the bytes and the text reserved in `memory` first, then decodes.
  template <typename ReadInto>
  ReadFailure ReadAndDecode(ReadInto read, MemoryRoom& memory, const CodePage& ansi);
  // Decodes the `size` bytes that raw_ holds: a UTF-16 file's buffer becomes the
  // text's. `reservation` holds the bytes and the text; it then takes the index.
  void DecodeRaw(size_t size, const CodePage& ansi, MemoryReservation& reservation);
  // The text from UTF-8 or ANSI `bytes`, which must not lie in units_; its new
  // buffer is reserved in `reservation` (none: reserved already).
  void DecodeBytes(std::string_view bytes, const CodePage& ansi, MemoryReservation* reservation);
  // The line index of the text, each new buffer reserved in `reservation`
  // (std::bad_alloc when it does not fit).
  void Split(MemoryReservation& reservation);

  // A fiche in memory costs its text and 8 bytes a line: a line's length follows
  // from where the next one starts.
  Units units_;       // the text from unit begin_ on
  size_t begin_ = 0;  // 1 after a UTF-16 file, whose byte order mark stays in unit 0
  Starts starts_;     // where each line starts in the text
  size_t end_ = 0;    // where the last line ends in the text
  Units raw_;         // the bytes of the last file read, or a buffer kept for the next
};

}  // namespace quillane

#endif  // QUILLANE_FICHE_FICHE_LINES_H_
