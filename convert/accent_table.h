// The accent repair table: 31 letters that a UTF-8 KVTML file without byte order
// mark brings in as two ANSI characters each, and what the fiche gets instead.
#ifndef QUILLANE_CONVERT_ACCENT_TABLE_H_
#define QUILLANE_CONVERT_ACCENT_TABLE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fiche/code_page.h"

namespace quillane {

// One row as Unicode text: the two characters that the letter's UTF-8 bytes
// stand for in windows-1252, and the replacement written instead.
struct AccentRow {
  std::u16string_view searched;
  std::u16string_view replacement;
};

// The 31 rows, in the order they are applied.
const std::vector<AccentRow>& AccentRows();

// The rows converted once to one code page, as two parallel lists of 8-bit
// texts: `Recherc` (searched) and `Remplac` (replacements), and the dispatch
// that applies them in one pass (Repair).
// For: a row whose searched text or replacement does not convert exactly (its
// characters come back different from the code page) is left out: under
// windows-1250 "Ã" would become "A", and "AY" in ordinary text would turn into
// "ß". Under windows-1252 all 31 rows are kept.
class AccentTable {
 public:
  static AccentTable For(const CodePage& code_page);
  // Any two lists, as RechercherRemplacer takes them.
  AccentTable(std::vector<std::string> remplac, std::vector<std::string> recherc);

  const std::vector<std::string>& Remplac() const { return remplac_; }
  const std::vector<std::string>& Recherc() const { return recherc_; }

  // True when some row's searched text begins with `byte`: a text without such
  // a byte is its own repair.
  bool Starts(unsigned char byte) const { return starts_[byte]; }

  // RechercherRemplacer(entry_text, Remplac(), Recherc()) into `out`
  // (replacing it), with the same bytes, cascades included. When every row
  // searched is two bytes long (as in every single-byte code page), in one
  // pass: the rows act as a chain of stages, each holding at most the first
  // byte of its own searched text until the next byte tells whether it
  // matches; the bytes a stage lets through or writes go on to the later
  // stages only. A lead byte and the byte after it are looked up at once
  // when the chain comes back empty after them.
  void Repair(std::string_view entry_text, std::string& out) const;

 private:
  // What a lead byte and the byte after it give when the chain is empty
  // before and after them.
  struct Pair {
    bool known = false;
    uint8_t size = 0;
    char bytes[14];
  };
  class Chain;

  std::vector<std::string> remplac_;
  std::vector<std::string> recherc_;
  std::array<bool, 256> starts_{};
  // The stages, in row order (rows with an empty searched text are left out);
  // empty when a row's searched text is not two bytes long, or past 63 rows.
  struct Stage {
    unsigned char first;
    unsigned char second;
    size_t row;  // its replacement is remplac_[row]
  };
  std::vector<Stage> stages_;
  std::array<uint64_t, 256> first_of_{};  // by byte: the stages it begins
  std::array<int16_t, 256> pairs_at_{};  // by lead byte: its 256 pairs from pairs_[256 * it], or -1
  std::vector<Pair> pairs_;
};

// `entry_text` with the rows applied in order: for each row, every occurrence of
// Recherc[i], left to right, becomes Remplac[i], and the next row sees the
// result (so a byte written by one row can start a match of a later row).
// Rows with an empty searched text are skipped; extra rows of the longer list
// are ignored.
std::string RechercherRemplacer(std::string_view entry_text,
                                const std::vector<std::string>& Remplac,
                                const std::vector<std::string>& Recherc);

}  // namespace quillane

#endif  // QUILLANE_CONVERT_ACCENT_TABLE_H_
