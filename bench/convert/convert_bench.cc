// The conversion of one KVTML text in memory: the scan, the code page round
// trips and the accent table, without the disk.
#include <benchmark/benchmark.h>

#include <string>

#include "convert/accent_table.h"
#include "convert/kvtml_lines.h"
#include "fiche/code_page.h"
#include "fiche/fiche_lines.h"

namespace quillane {
namespace {

// About 10 kB of the old KWordQuiz form, UTF-8 without byte order mark; every
// other entry holds accented letters.
std::string OldKvtml() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE kvtml SYSTEM \"kvoctrain.dtd\">\n"
      "<kvtml encoding=\"UTF-8\" generator=\"kwordquiz 0.9.2\" cols=\"2\" title=\"Liste\">\n";
  for (int i = 0; text.size() < 10'000; ++i) {
    text += "  <e>\n    <o width=\"250\">";
    text += i % 2 ? "le ch\xC3\xA2teau d'\xC3\xA9t\xC3\xA9" : "la maison";
    text += "</o>\n    <t width=\"250\">";
    text += i % 2 ? "das Schlo\xC3\x9F" : "the house";
    text += "</t>\n  </e>\n";
  }
  return text + "</kvtml>\n";
}

void BM_ConvertKvtmlLines(benchmark::State& state) {
  const CodePage& page = CodePage::Windows1252();
  const AccentTable accents = AccentTable::For(page);
  const std::string bytes = OldKvtml();
  FicheLines source;
  source.Decode(bytes, page);
  for (auto _ : state) {
    FicheLines fiche = ConvertKvtmlLines(source, page, accents);
    benchmark::DoNotOptimize(fiche);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ConvertKvtmlLines);

void BM_RechercherRemplacer(benchmark::State& state) {
  const AccentTable accents = AccentTable::For(CodePage::Windows1252());
  const std::string text = state.range(0) ? "le ch\xC3\xA2teau d'\xC3\xA9t\xC3\xA9" : "la maison";
  for (auto _ : state) {
    std::string repaired = RechercherRemplacer(text, accents.Remplac, accents.Recherc);
    benchmark::DoNotOptimize(repaired);
  }
}
BENCHMARK(BM_RechercherRemplacer)->Arg(0)->Arg(1);

}  // namespace
}  // namespace quillane

BENCHMARK_MAIN();
