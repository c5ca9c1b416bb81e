// The matcher over a fiche held in memory, and BuildResultList on one million
// result lines. Run: build/bin/search_bench
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "fiche/code_page.h"
#include "fiche/collation.h"
#include "fiche/fiche_lines.h"
#include "search/fiche_matcher.h"
#include "search/result_list.h"
#include "search/search_fiches.h"

namespace quillane {
namespace {

// One word of French-like letters, 2 to 12 characters.
std::u16string Word(std::mt19937& random) {
  static const std::u16string letters = u"abcdefghijklmnopqrstuvwxyzéèàçô";
  std::u16string word;
  const size_t length = 2 + random() % 11;
  for (size_t i = 0; i < length; ++i) word += letters[random() % letters.size()];
  return word;
}

// A 1 MB UTF-16LE fiche of short entries, "maison" in about one line in ten.
const FicheLines& Fiche() {
  static const FicheLines fiche = [] {
    std::mt19937 random(20261215);
    FicheLines lines;
    lines.Append(u"Vocabulaire");
    size_t units = 0;
    while (units < (size_t{1} << 19)) {
      std::u16string line = Word(random) + u" " + Word(random);
      if (random() % 10 == 0) line += u" maison";
      units += line.size() + 2;
      lines.Append(line);
    }
    FicheLines loaded;
    loaded.Decode(lines.Bytes(), CodePage::Windows1252());
    return loaded;
  }();
  return fiche;
}

void BM_FindMatches(benchmark::State& state, const char16_t* word, bool whole_text) {
  const FicheLines& fiche = Fiche();
  FicheMatcher matcher(word, CodePage::Windows1252());
  std::vector<size_t> matches;
  for (auto _ : state) {
    if (whole_text) {
      matcher.FindMatches(fiche, matches);
    } else {
      matcher.FindMatchesLineByLine(fiche, matches);
    }
    benchmark::DoNotOptimize(matches.data());
  }
  state.SetBytesProcessed(state.iterations() * fiche.Text().size() * 2);
  state.counters["matches"] = static_cast<double>(matches.size());
}
BENCHMARK_CAPTURE(BM_FindMatches, rare_whole_text, u"zéphyrine", true);
BENCHMARK_CAPTURE(BM_FindMatches, rare_line_by_line, u"zéphyrine", false);
BENCHMARK_CAPTURE(BM_FindMatches, common_whole_text, u"MAISON", true);
BENCHMARK_CAPTURE(BM_FindMatches, common_line_by_line, u"MAISON", false);

// One million result lines as a walk leaves them: about 8% found twice.
const RawResults& MillionResults() {
  static const RawResults raw = [] {
    std::mt19937 random(7);
    RawResults raw;
    raw.header = u"Résultats de la recherche sur / Results for: maison.";
    raw.term_count = 5'000'000;
    for (uint32_t f = 0; f < 20'000; ++f) {
      raw.AddFiche("/tmp/quillane-bench-tree/d0-3/d1-5/fiche-" + std::to_string(f) + ".fic",
                   u"Liste " + Word(random));
    }
    struct Found {
      uint32_t fiche;
      std::u16string line, partner;
    };
    std::vector<Found> earlier;
    for (size_t i = 0; i < 1'000'000; ++i) {
      Found found;
      if (!earlier.empty() && random() % 12 == 0) {
        found = earlier[random() % earlier.size()];
      } else {
        found = {static_cast<uint32_t>(random() % 20'000),
                 Word(random) + u" maison " + Word(random), Word(random) + u" " + Word(random)};
        if (earlier.size() < 10'000) earlier.push_back(found);
      }
      raw.Add(found.fiche, found.line, found.partner);
    }
    return raw;
  }();
  return raw;
}

void BM_BuildResultList(benchmark::State& state) {
  const RawResults& raw = MillionResults();
  const Collation collation;
  for (auto _ : state) {
    ResultList list = BuildResultList(raw, CodePage::Windows1252(), collation);
    benchmark::DoNotOptimize(list);
  }
  state.SetItemsProcessed(state.iterations() * raw.size());
}
BENCHMARK(BM_BuildResultList)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quillane

BENCHMARK_MAIN();
