// A Lexifind search with 200,000 distinct results, from the click to the filled
// results memo and result file list, beside the same search without the window and
// the window's filling of its views alone. With QUILLANE_RECURRING_TREE set to a
// tree of bench/search/make_recurring_tree.py, also the search of "e" there (2
// million results with its default sizes), once, with the growth of the peak
// memory that it causes.
//   window_bench [--benchmark_...]     (offscreen unless QT_QPA_PLATFORM is set)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <cstdlib>
#include <fstream>
#include <string>

#include "lexifind/Unit1.h"
#include "platform/utf.h"
#include "search/result_line.h"
#include "testing/temp_folder.h"

namespace quillane::lexifind {
namespace {

constexpr int kFiches = 200;
constexpr int kTermsPerFiche = 1000;  // every term matches: 200,000 distinct results

// The tree, written once: fiches of distinct terms "mot<fiche>x<term>" whose
// translations ("word ...") do not hold the searched word.
const TempFolder& Tree() {
  static const TempFolder* tree = [] {
    auto* temp = new TempFolder;
    for (int f = 0; f < kFiches; ++f) {
      std::string text = "\xEF\xBB\xBFListe " + std::to_string(f) + "\r\n";
      for (int t = 0; t < kTermsPerFiche; ++t) {
        text += "mot" + std::to_string(f) + "x" + std::to_string(t) + "\r\nword " +
                std::to_string(t) + "\r\n";
      }
      temp->Write("dossier" + std::to_string(f % 10) + "/liste" + std::to_string(f) + ".fic", text);
    }
    return temp;
  }();
  return *tree;
}

class NoLauncher : public Launcher {
 public:
  bool Start(const std::vector<std::string>&) override { return true; }
};

void BM_SearchCoreOnly(benchmark::State& state) {
  const TextSetup setup = OpenTextSetup(Settings{});
  const Collation collation(setup.collation_locale);
  PosixFileSystem lister;
  const SearchContext context{setup.code_page, collation, lister, "/", {}, {}, {}};
  for (auto _ : state) {
    const RawResults raw = SearchFiches(u"mot", Tree().path(), context);
    const ResultList list = BuildResultList(raw, setup.code_page, collation);
    if (list.results.size() != kFiches * kTermsPerFiche) state.SkipWithError("wrong result count");
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_SearchCoreOnly)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_SearchButtonClick(benchmark::State& state) {
  NoLauncher launcher;
  TForm1 form(Settings{}, launcher);
  form.show();
  form.Edit1->setText(QString::fromStdString(Tree().path()));
  form.Edit2->setText("mot");
  for (auto _ : state) {
    form.Button1Click();
    QCoreApplication::processEvents();  // the paint of the filled views
    if (form.ListBox1.results.size() != kFiches * kTermsPerFiche) {
      state.SkipWithError("wrong result count");
    }
  }
}
BENCHMARK(BM_SearchButtonClick)->Unit(benchmark::kMillisecond)->MinTime(2);

// The window's part alone: 200,000 results of a search's length into the memo, the
// list and the caption, and their first paint.
void BM_FillResultViews(benchmark::State& state) {
  NoLauncher launcher;
  TForm1 form(Settings{}, launcher);
  form.show();
  form.ListBox1.header = u"Résultats de la recherche sur / Results for: mot.";
  for (int i = 0; i < kFiches * kTermsPerFiche; ++i) {
    const std::u16string f = Utf8ToUtf16(std::to_string(i / kTermsPerFiche));
    const std::u16string t = Utf8ToUtf16(std::to_string(i % kTermsPerFiche));
    const std::u16string line = u"mot" + f + u"x" + t, partner = u"word " + t,
                         title = u"Liste " + f,
                         path = u"/tmp/quillane-Ab12Cd/dossier3/liste" + f + u".fic";
    form.ListBox1.results.Add(ResultLine::Of(line, partner, title, path), i / kTermsPerFiche,
                              Utf16ToUtf8(path));
  }
  form.ListBox1.caption =
      u"200000 résultats (sur 200000 termes) / 200000 results (over 200000 terms):";
  for (auto _ : state) {
    form.ShowResultList();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_FillResultViews)->Unit(benchmark::kMillisecond)->MinTime(2);

// The process's peak resident memory, in MB.
double PeakMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string field;
  while (status >> field) {
    double kilobytes = 0;
    if (field == "VmHWM:" && status >> kilobytes) return kilobytes / 1024;
  }
  return 0;
}

void BM_RecurringTreeClick(benchmark::State& state) {
  NoLauncher launcher;
  TForm1 form(Settings{}, launcher);
  form.show();
  form.Edit1->setText(QString::fromLocal8Bit(std::getenv("QUILLANE_RECURRING_TREE")));
  form.Edit2->setText("e");
  QCoreApplication::processEvents();
  const double before = PeakMegabytes();
  for (auto _ : state) {
    form.Button1Click();
    QCoreApplication::processEvents();  // the first paint of the filled views
  }
  state.counters["results"] = static_cast<double>(form.ListBox1.results.size());
  state.counters["peak_growth_MB"] = PeakMegabytes() - before;
}

}  // namespace
}  // namespace quillane::lexifind

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", /*overwrite=*/0);
  QApplication app(argc, argv);
  if (std::getenv("QUILLANE_RECURRING_TREE")) {
    benchmark::RegisterBenchmark("BM_RecurringTreeClick", quillane::lexifind::BM_RecurringTreeClick)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
