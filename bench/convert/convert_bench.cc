// The conversion of one KVTML text in memory: the scan, the code page
// conversions and the accent table, and the version 2 reader, without the disk.
#include <benchmark/benchmark.h>

#include <string>

#include "convert/accent_table.h"
#include "convert/kvtml2_reader.h"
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

// The XML reader's first look at every file: the old form is turned away at its
// root, after the whole text is checked as UTF-8.
void BM_ReadKvtmlVersion2OldForm(benchmark::State& state) {
  const std::string bytes = OldKvtml();
  bool read_as_code_page;
  for (auto _ : state) {
    auto fiche = ReadKvtmlVersion2(bytes, "voc.kvtml", CodePage::Windows1252(), read_as_code_page);
    benchmark::DoNotOptimize(fiche);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_ReadKvtmlVersion2OldForm);

// About 10 kB of version 2, read whole; with Arg(1) its accented letters are
// Latin-1 under a UTF-8 label, so it is read in the code page.
void BM_ReadKvtmlVersion2(benchmark::State& state) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kvtml version=\"2.0\">\n"
      "<information><title>Liste</title></information>\n<entries>\n";
  const char* accented = state.range(0) ? "le ch\xE2teau d'\xE9t\xE9" : "le ch\xC3\xA2teau";
  for (int i = 0; text.size() < 10'000; ++i) {
    text += "<entry id=\"" + std::to_string(i) + "\"><translation id=\"0\"><text>";
    text += i % 2 ? accented : "la maison";
    text +=
        "</text></translation><translation id=\"1\"><text>the house</text></translation>"
        "</entry>\n";
  }
  text += "</entries>\n</kvtml>\n";
  bool read_as_code_page;
  for (auto _ : state) {
    auto fiche = ReadKvtmlVersion2(text, "voc.kvtml", CodePage::Windows1252(), read_as_code_page);
    benchmark::DoNotOptimize(fiche);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadKvtmlVersion2)->Arg(0)->Arg(1);

void BM_RechercherRemplacer(benchmark::State& state) {
  const AccentTable accents = AccentTable::For(CodePage::Windows1252());
  const std::string text = state.range(0) ? "le ch\xC3\xA2teau d'\xC3\xA9t\xC3\xA9" : "la maison";
  for (auto _ : state) {
    std::string repaired = RechercherRemplacer(text, accents.Remplac(), accents.Recherc());
    benchmark::DoNotOptimize(repaired);
  }
}
BENCHMARK(BM_RechercherRemplacer)->Arg(0)->Arg(1);

// The same rows in one pass (AccentTable::Repair), as the scan applies them.
void BM_Repair(benchmark::State& state) {
  const AccentTable accents = AccentTable::For(CodePage::Windows1252());
  const std::string text = state.range(0) ? "le ch\xC3\xA2teau d'\xC3\xA9t\xC3\xA9" : "la maison";
  std::string repaired;
  for (auto _ : state) {
    accents.Repair(text, repaired);
    benchmark::DoNotOptimize(repaired);
  }
}
BENCHMARK(BM_Repair)->Arg(0)->Arg(1);

}  // namespace
}  // namespace quillane

BENCHMARK_MAIN();
