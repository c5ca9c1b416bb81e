#include "convert/accent_table.h"

#include <algorithm>
#include <array>

namespace quillane {

const std::vector<AccentRow>& AccentRows() {
  // The searched text is the letter's UTF-8 bytes read as windows-1252; U+008D
  // stands for the byte 8D, which has no letter there.
  static const std::vector<AccentRow> rows = {
      {u"\u00C3\u00B4", u"\u00F4"},  // ô
      {u"\u00C3\u00A9", u"\u00E9"},  // é
      {u"\u00C3\u00A8", u"\u00E8"},  // è
      {u"\u00C3\u00BB", u"\u00FB"},  // û
      {u"\u00C3\u00A2", u"\u00E2"},  // â
      {u"\u00C3\u00AA", u"\u00EA"},  // ê
      {u"\u00C3\u00AE", u"\u00EE"},  // î
      {u"\u00C5\u201C", u"oe"},      // œ
      {u"\u00C3\u00A0", u"\u00E0"},  // à
      {u"\u00C3\u00B9", u"\u00F9"},  // ù
      {u"\u00C3\u00BC", u"\u00FC"},  // ü
      {u"\u00C3\u0178", u"\u00DF"},  // ß
      {u"\u00C3\u00B6", u"\u00F6"},  // ö
      {u"\u00C3\u00A4", u"\u00E4"},  // ä
      {u"\u00C3\u00AD", u"\u00ED"},  // í
      {u"\u00C3\u00A1", u"\u00E1"},  // á
      {u"\u00C3\u00B3", u"\u00F3"},  // ó
      {u"\u00C3\u00B1", u"\u00F1"},  // ñ
      {u"\u00C3\u00BA", u"\u00FA"},  // ú
      {u"\u00C3\u2013", u"\u00D6"},  // Ö
      {u"\u00C3\u201E", u"\u00C4"},  // Ä
      {u"\u00C3\u0153", u"\u00DC"},  // Ü
      {u"\u00C3\u00A7", u"\u00E7"},  // ç
      {u"\u00C3\u00BD", u"\u00FD"},  // ý
      {u"\u00C5\u00BE", u"\u017E"},  // ž
      {u"\u00C5\u2122", u"\\v r"},   // ř
      {u"\u00C4\u203A", u"\\v e"},   // ě
      {u"\u00C5\u00A1", u"\u0161"},  // š
      {u"\u00C5\u00AF", u"\\o u"},   // ů
      {u"\u00C4\u008D", u"\\v c"},   // č
      {u"\u00C4\u0152", u"\\v C"},   // Č
  };
  return rows;
}

AccentTable AccentTable::For(const CodePage& code_page) {
  AccentTable table;
  for (const AccentRow& row : AccentRows()) {
    std::string searched = code_page.ToAnsi(row.searched);
    std::string replacement = code_page.ToAnsi(row.replacement);
    // A substitute would make the row match, or write, other letters.
    if (code_page.FromAnsi(searched) != row.searched ||
        code_page.FromAnsi(replacement) != row.replacement) {
      continue;
    }
    table.Recherc.push_back(std::move(searched));
    table.Remplac.push_back(std::move(replacement));
  }
  return table;
}

std::string RechercherRemplacer(std::string_view entry_text,
                                const std::vector<std::string>& Remplac,
                                const std::vector<std::string>& Recherc) {
  const size_t rows = std::min(Remplac.size(), Recherc.size());
  // Most entry texts hold no byte that starts a row: they come back at once.
  std::array<bool, 256> starts{};
  for (size_t i = 0; i < rows; ++i) {
    if (!Recherc[i].empty()) starts[static_cast<unsigned char>(Recherc[i][0])] = true;
  }
  if (std::none_of(entry_text.begin(), entry_text.end(),
                   [&](char c) { return starts[static_cast<unsigned char>(c)]; })) {
    return std::string(entry_text);
  }

  std::string text(entry_text);
  std::string replaced;
  for (size_t i = 0; i < rows; ++i) {
    const std::string& searched = Recherc[i];
    if (searched.empty()) continue;
    size_t at = text.find(searched);
    if (at == std::string::npos) continue;
    replaced.clear();
    size_t from = 0;
    do {
      replaced.append(text, from, at - from);
      replaced += Remplac[i];
      from = at + searched.size();
      at = text.find(searched, from);
    } while (at != std::string::npos);
    replaced.append(text, from);
    text.swap(replaced);
  }
  return text;
}

}  // namespace quillane
