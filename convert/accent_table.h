// The accent repair table: 31 letters that a UTF-8 KVTML file without byte order
// mark brings in as two ANSI characters each, and what the fiche gets instead.
#ifndef QUILLANE_CONVERT_ACCENT_TABLE_H_
#define QUILLANE_CONVERT_ACCENT_TABLE_H_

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
// texts: `Recherc` (searched) and `Remplac` (replacements).
// A row whose searched text or replacement does not convert exactly (its
// characters come back different from the code page) is left out: under
// windows-1250 "Ã" would become "A", and "AY" in ordinary text would turn into
// "ß". Under windows-1252 all 31 rows are kept.
struct AccentTable {
  static AccentTable For(const CodePage& code_page);

  std::vector<std::string> Remplac;
  std::vector<std::string> Recherc;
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
