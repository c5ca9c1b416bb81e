// Every path of the matcher agrees with a plain reference matcher on any word
// and any lines, in single- and double-byte code pages.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fiche/fiche_lines.h"
#include "fuzz/fuzz_code_pages.h"
#include "search/fiche_matcher.h"

namespace {

// Whether `word` occurs in `line` on a character boundary, the slow obvious way.
bool ReferenceMatches(const std::string& word, const std::string& line,
                      const quillane::CodePage& page) {
  if (word.empty() || line.empty()) return false;
  for (size_t start = 0; start < line.size();) {
    if (line.compare(start, word.size(), word) == 0) return true;
    start += page.IsLeadByte(static_cast<unsigned char>(line[start])) ? 2 : 1;
  }
  return false;
}

std::u16string Units(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2)
    text += static_cast<char16_t>(data[i] | data[i + 1] << 8);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const quillane::CodePage& page = quillane::FuzzCodePage(data[0]);
  const size_t word_bytes = std::min<size_t>(data[1] % 16 * 2, size - 2);
  const std::u16string word = Units(data + 2, word_bytes);
  std::string fiche_bytes = "\xFF\xFE";
  fiche_bytes.append(reinterpret_cast<const char*>(data + 2 + word_bytes), size - 2 - word_bytes);
  quillane::FicheLines lines;
  lines.Decode(fiche_bytes, page);

  std::vector<size_t> reference;
  const std::string ansi_word = page.ToAnsiUpper(word);
  for (size_t d = 1; d < lines.Count(); ++d) {
    if (ReferenceMatches(ansi_word, page.ToAnsiUpper(lines.Line(d)), page)) reference.push_back(d);
  }
  // Each path: the whole text and line by line, each with the fast scan (which
  // may hand over to the two-way search midway) and with the two-way search alone.
  for (bool fast_scan : {true, false}) {
    quillane::FicheMatcher matcher(word, page, fast_scan);
    std::vector<size_t> whole_text;
    std::vector<size_t> line_by_line;
    matcher.FindMatches(lines, whole_text);
    matcher.FindMatchesLineByLine(lines, line_by_line);
    if (whole_text != reference || line_by_line != reference) std::abort();
  }
  return 0;
}
