#include "search/search_fiches.h"

#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/memory_budget.h"
#include "platform/path.h"
#include "platform/usable_cpus.h"
#include "search/fiche_pipeline.h"
#include "walk/folder_walk.h"

namespace quillane {

namespace {

// Threads that read and match fiches, each its own fiche: at most one a CPU,
// and at most kMostReaders; on a file system whose opens wait (a network
// share), kReadersWhileWaiting whatever the CPUs, so that many opens are in
// flight at once.
constexpr unsigned kMostReaders = 4;
constexpr unsigned kReadersWhileWaiting = 32;
// Folders kept open for the fiches queued in them; a folder below the root is
// opened again by name when the walk comes back to it, so a few are enough.
constexpr size_t kMostFolders = 8;
// Descriptors that a search holds besides its readers' fiches and the folders
// above: the root, one more while the walk lists or enters a folder, and one
// while the memory left is read.
constexpr size_t kOtherHandles = 3;

}  // namespace

RawResults SearchFiches(std::u16string_view word, std::string_view root_folder,
                        const SearchContext& context) {
  RawResults raw;
  raw.header = u"Résultats de la recherche sur / Results for: ";
  raw.header += word;
  raw.header += u'.';
  const std::string root = NormalPath(root_folder, context.current_folder);

  // One thread walks; readers read and match fiches several at once; this one
  // takes their results in walk order. Readers and open folders share the
  // descriptors left, so that a low limit slows the search down rather than
  // stopping it: each has at least one.
  const size_t left = context.file_system.HandlesLeft();
  const size_t room = left - std::min(left, kOtherHandles);
  const unsigned most_readers = ThreadsThatFit(
      context.file_system.OpensWait(root)
          ? static_cast<unsigned>(std::clamp<size_t>(room / 2, 1, kReadersWhileWaiting))
          : static_cast<unsigned>(
                std::clamp<size_t>(std::min<size_t>(room / 2, UsableCpus()), 1, kMostReaders)));
  const size_t most_folders =
      std::clamp<size_t>(room - std::min<size_t>(room, most_readers), 1, kMostFolders);
  FichePipeline pipeline(context.file_system, context.code_page, most_folders, most_readers);
  // A thread that cannot be started lacks memory for its stack: fewer readers
  // will do, but the walk and one reader are needed.
  auto start = [](auto work) {
    try {
      return std::thread(std::move(work));
    } catch (const std::system_error&) {
      throw std::bad_alloc();
    }
  };
  std::thread walker = start([&] {
    std::exception_ptr failure;
    try {
      WalkFolders(root, context.file_system, context.collation, pipeline);
    } catch (...) {
      failure = std::current_exception();
    }
    pipeline.FinishWalk(failure);
  });
  std::vector<std::thread> readers;
  struct Joiner {
    FichePipeline& pipeline;
    std::thread& walker;
    std::vector<std::thread>& readers;
    ~Joiner() {
      pipeline.Cancel();
      walker.join();
      for (std::thread& reader : readers) reader.join();
    }
  } joiner{pipeline, walker, readers};
  readers.reserve(most_readers);
  for (unsigned i = 0; i < most_readers; ++i) {
    try {
      readers.push_back(start([&] { pipeline.Read(word); }));
    } catch (const std::bad_alloc&) {
      if (readers.empty()) throw;
      break;
    }
  }

  std::vector<FichePipeline::Item> taken;
  std::vector<FicheSlot*> done;
  for (bool ended = false; !ended;) {
    pipeline.TakeReady(context.progress, taken);
    done.clear();
    for (FichePipeline::Item& item : taken) {
      if (item.kind == FichePipeline::Item::kEnd) {
        ended = true;
        break;
      }
      if (item.kind == FichePipeline::Item::kFolder) {
        if (item.root) {
          raw.root_entered = item.entered;
        } else if (!item.entered && context.folder_not_entered) {
          context.folder_not_entered(item.path);
        }
        if (context.progress) context.progress();
        continue;
      }
      done.push_back(item.slot);
      if (!item.entered) {
        if (context.fiche_not_opened) context.fiche_not_opened(item.path);
        continue;
      }
      const FicheLines& lines = item.slot->lines;
      raw.term_count += lines.Count() / 2;
      raw.AddFicheResults(item.path, lines, item.slot->matches);
    }
    pipeline.Release(done);
  }
  if (pipeline.failure()) std::rethrow_exception(pipeline.failure());
  return raw;
}

}  // namespace quillane
