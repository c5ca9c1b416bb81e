// Load and read of a 50 MB UTF-16LE fiche, and To ANSI + upper case over its lines.
// Run: build/bin/fiche_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

#include "fiche/code_page.h"
#include "fiche/fiche_lines.h"
#include "platform/posix_file_system.h"

namespace quillane {
namespace {

constexpr size_t kFicheBytes = 50 << 20;

// Entry lines 4 to 40 characters long, mostly French letters, as real fiches hold.
const std::string& FichePath() {
  static const std::string path = [] {
    std::mt19937 random(20261215);
    const std::u16string letters = u"abcdefghijklmnopqrstuvwxyz éèàçôABCDE'-";
    FicheLines fiche;
    fiche.Append(u"Vocabulaire de test");
    size_t bytes = 2;
    std::u16string line;
    while (bytes < kFicheBytes) {
      line.clear();
      const size_t length = 4 + random() % 37;
      for (size_t i = 0; i < length; ++i) line += letters[random() % letters.size()];
      fiche.Append(line);
      bytes += line.size() * 2 + 4;
    }
    const std::string file = "/tmp/quillane-fiche-bench.fic";
    const std::string saved = fiche.Bytes();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(saved.data(), 1, saved.size(), f);
    std::fclose(f);
    return file;
  }();
  return path;
}

void BM_Load(benchmark::State& state) {
  const std::string& path = FichePath();
  // One untimed load first: the search reuses its line lists, so the buffers'
  // first-touch page faults (costly on a virtual machine) are not part of a load.
  PosixFileSystem file_system;
  FicheLines fiche;
  fiche.Load(file_system, path, CodePage::Windows1252());
  for (auto _ : state) {
    fiche.Load(file_system, path, CodePage::Windows1252());
    benchmark::DoNotOptimize(fiche.Count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fiche.Text().size() * 2 + 2));
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// The search's read: through the file system straight into the text, the
// buffers reused from one read to the next.
void BM_Read(benchmark::State& state) {
  const std::string& path = FichePath();
  PosixFileSystem file_system;
  const auto folder = file_system.OpenFolder(path.substr(0, path.rfind('/')));
  const std::string name = path.substr(path.rfind('/') + 1);
  FicheLines fiche;
  fiche.Read(file_system, *folder, name, CodePage::Windows1252());  // untimed, as above
  for (auto _ : state) {
    fiche.Read(file_system, *folder, name, CodePage::Windows1252());
    benchmark::DoNotOptimize(fiche.Count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fiche.Text().size() * 2 + 2));
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond);

// Decode and split alone: the file already in memory.
void BM_DecodeAndSplit(benchmark::State& state) {
  std::FILE* f = std::fopen(FichePath().c_str(), "rb");
  std::string bytes(kFicheBytes + 4096, '\0');
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  FicheLines fiche;
  fiche.Decode(bytes, CodePage::Windows1252());  // untimed: first touch of the buffers
  for (auto _ : state) {
    fiche.Decode(bytes, CodePage::Windows1252());
    benchmark::DoNotOptimize(fiche.Count());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_DecodeAndSplit)->Unit(benchmark::kMillisecond);

void BM_ToAnsiUpperPerLine(benchmark::State& state) {
  PosixFileSystem file_system;
  FicheLines fiche;
  fiche.Load(file_system, FichePath(), CodePage::Windows1252());
  const CodePage& page = CodePage::Windows1252();
  std::string ansi;
  for (auto _ : state) {
    for (size_t i = 1; i < fiche.Count(); ++i) {
      page.ToAnsiUpper(fiche.Line(i), ansi);
      benchmark::DoNotOptimize(ansi.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fiche.Text().size() * 2));
}
BENCHMARK(BM_ToAnsiUpperPerLine)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillane

BENCHMARK_MAIN();
