// The line list that holds one fiche, or one KVTML file, in memory.
#ifndef QUILLANE_FICHE_FICHE_LINES_H_
#define QUILLANE_FICHE_FICHE_LINES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fiche/code_page.h"

namespace quillane {

// An ordered list of UTF-16 lines, indexed from 0. A line never holds CR, LF or
// U+2028. Line 0 of a fiche is its title; odd lines are terms, each followed by
// its translation.
class FicheLines {
 public:
  // What loading a file takes, as a multiple of its size: its bytes, then its
  // UTF-16 text (twice the bytes of an ANSI file) and its line index. A file
  // that cannot have that much memory counts as one that cannot be opened.
  static constexpr unsigned kLoadMemoryFactor = 3;

  // Replaces the whole list by the lines of the file at `path`.
  // The encoding comes from the first bytes: FF FE UTF-16LE, FE FF UTF-16BE,
  // EF BB BF UTF-8 (a character beyond U+FFFF or a cut sequence makes the whole
  // text empty; any other ill-formed sequence becomes U+FFFD), else ANSI text in
  // `ansi`. CR LF, CR, LF and U+2028 each end a line; LF then CR is two ends.
  // Any content loads; U+0000 is an ordinary character.
  // Throws CannotOpenFile when the file cannot be opened or read (a folder, no
  // access) or would not fit in memory: a file is not read when three times its
  // size is more than the memory this process can still take (MemoryFits). The
  // list then keeps what it held.
  void Load(const std::string& path, const CodePage& ansi);

  // Replaces the list by the lines of `bytes`, decoded as Load does.
  void Decode(std::string_view bytes, const CodePage& ansi);

  // Creates or truncates the file at `path` and writes Bytes().
  // Throws CannotCreateFile when it cannot be created or written.
  void Save(const std::string& path) const;

  // The saved form: FF FE, then every line in UTF-16LE followed by CR LF.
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

  // The whole text, for fast scans: every line in order, each but the last
  // followed by its line end (CR LF, CR, LF or U+2028; lines added by Append or
  // Replace by LF), and the offset of line i in it. Anything after the last line
  // belongs to no line.
  std::u16string_view Text() const { return text_; }
  size_t LineStart(size_t i) const { return starts_[i]; }

 private:
  void Split();

  // A fiche in memory costs its text and 8 bytes a line: a line's length follows
  // from where the next one starts.
  std::u16string text_;
  std::vector<size_t> starts_;  // where each line starts in text_
  size_t end_ = 0;              // where the last line ends in text_
  std::string bytes_;           // the last small file read, kept to reuse its capacity
};

}  // namespace quillane

#endif  // QUILLANE_FICHE_FICHE_LINES_H_
