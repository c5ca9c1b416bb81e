// Any KVTML text converts to a fiche of at least its title line, without line ends; the
// accent table in one pass repairs any text as its rows one after the other.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/accent_table.h"
#include "convert/kvtml_lines.h"
#include "fuzz/fuzz_code_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const quillane::CodePage& page = quillane::FuzzCodePage(data[0]);
  static const quillane::AccentTable tables[] = {
      quillane::AccentTable::For(quillane::FuzzCodePage(0)),
      quillane::AccentTable::For(quillane::FuzzCodePage(1)),
      quillane::AccentTable::For(quillane::FuzzCodePage(2)),
      quillane::AccentTable::For(quillane::FuzzCodePage(3))};
  // The one-pass repair gives the bytes of the rows applied one after the other.
  const quillane::AccentTable& table = tables[data[0] % 4];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string repaired;
  table.Repair(text, repaired);
  if (repaired != quillane::RechercherRemplacer(text, table.Remplac(), table.Recherc())) {
    std::abort();
  }
  quillane::FicheLines source;
  source.Decode(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), page);
  const quillane::FicheLines fiche = quillane::ConvertKvtmlLines(source, page, tables[data[0] % 4]);
  if (fiche.Count() == 0) std::abort();
  for (size_t i = 0; i < fiche.Count(); ++i) {
    if (fiche.Line(i).find_first_of(u"\r\n\u2028") != std::u16string_view::npos) std::abort();
  }
  return 0;
}
