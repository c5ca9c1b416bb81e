#include "search/search_fiches.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/error.h"
#include "platform/path.h"
#include "platform/utf.h"
#include "search/fiche_matcher.h"
#include "search/folder_walk.h"

namespace quillane {

namespace {

// Fiches loaded ahead of the matching: at most this many, holding at most about
// kAheadUnits code units (plus the fiche being loaded), so that memory stays
// bounded whatever the fiches' sizes.
constexpr size_t kFicheSlots = 32;
constexpr size_t kAheadUnits = size_t{4} << 20;
// A slot keeps its buffers for the next fiche it holds; of the free slots, at
// most one keeps more than this, so that big fiches in a row reuse one big
// buffer and memory stays bounded.
constexpr size_t kLargeSlotBytes = size_t{1} << 20;
// Each side wakes the other once per this many fiches, not for every fiche:
// waking a thread costs more than matching a small fiche.
constexpr size_t kBatch = 16;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// Hands what the walking thread loads over to the matching thread, in walk order,
// through a bounded set of fiche slots.
class Handover : public WalkVisitor {
 public:
  struct Item {
    // kFolder: `entered` tells whether it could be; kUnopened: a fiche that
    // could not be opened.
    enum Kind { kFolder, kFiche, kUnopened, kEnd } kind;
    bool entered = false;
    std::string path;
    FicheLines* lines = nullptr;
  };

  Handover(FileSystem& file_system, const CodePage& code_page)
      : file_system_(file_system), code_page_(code_page), slots_(kFicheSlots) {
    for (FicheLines& slot : slots_) free_.push_back(&slot);
  }

  // Walking thread.
  void OnFolder(const std::string& path, bool entered) override {
    Push({Item::kFolder, entered, path, nullptr});
  }
  void OnFiche(const Folder& folder, const std::string& name, const std::string& path) override {
    FicheLines* slot;
    {
      std::unique_lock lock(mutex_);
      while (!cancelled_ && (free_.empty() || loaded_units_ >= kAheadUnits)) {
        if (matcher_waits_) item_pushed_.notify_one();  // let it drain what is queued
        walker_waits_ = true;
        slot_freed_.wait(lock);
        walker_waits_ = false;
      }
      if (cancelled_) return;
      slot = free_.back();
      free_.pop_back();
    }
    // Too large for memory counts as could not be opened.
    const bool opened = slot->Read(file_system_, folder, name, code_page_) == ReadFailure::kNone;
    if (!opened) {
      {
        std::lock_guard lock(mutex_);
        free_.push_back(slot);  // never queued, so never counted
      }
      Push({Item::kUnopened, false, path, nullptr});
      return;
    }
    Push({Item::kFiche, true, path, slot});
  }
  bool Stopped() const override {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }
  void Finish(std::exception_ptr failure) {
    failure_ = failure;
    std::lock_guard lock(mutex_);
    items_.push_back({Item::kEnd, false, {}, nullptr});
    item_pushed_.notify_one();
  }

  // Matching thread. Waits for the next item, calling `idle` now and then.
  Item Pop(const std::function<void()>& idle) {
    std::unique_lock lock(mutex_);
    while (items_.empty()) {
      matcher_waits_ = true;
      const bool timed_out =
          item_pushed_.wait_for(lock, kProgressInterval) == std::cv_status::timeout;
      matcher_waits_ = false;
      if (timed_out && items_.empty() && idle) {
        lock.unlock();
        idle();
        lock.lock();
      }
    }
    Item item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  void Release(FicheLines* slot) {
    const size_t units = slot->Text().size();
    if (slot->HeldBytes() > kLargeSlotBytes) {
      bool keep;
      {
        std::lock_guard lock(mutex_);
        keep = std::none_of(free_.begin(), free_.end(), [](const FicheLines* other) {
          return other->HeldBytes() > kLargeSlotBytes;
        });
      }
      if (!keep) slot->ReleaseMemory();
    }
    std::lock_guard lock(mutex_);
    loaded_units_ -= std::min(loaded_units_, units);
    free_.push_back(slot);
    if (walker_waits_ && items_.size() <= kBatch / 2) slot_freed_.notify_one();
  }
  void Cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    slot_freed_.notify_one();
  }
  std::exception_ptr failure() const { return failure_; }

 private:
  void Push(Item item) {
    std::lock_guard lock(mutex_);
    if (item.lines) loaded_units_ += item.lines->Text().size();
    items_.push_back(std::move(item));
    if (matcher_waits_ && items_.size() >= kBatch) item_pushed_.notify_one();
  }

  FileSystem& file_system_;
  const CodePage& code_page_;
  std::vector<FicheLines> slots_;
  mutable std::mutex mutex_;
  // Each side is woken only when it waits, and then once per batch.
  std::condition_variable slot_freed_;
  std::condition_variable item_pushed_;
  bool walker_waits_ = false;
  bool matcher_waits_ = false;
  std::vector<FicheLines*> free_;
  std::deque<Item> items_;
  size_t loaded_units_ = 0;  // of the fiches queued or being matched
  bool cancelled_ = false;
  std::exception_ptr failure_;  // written before the end item, read after it
};

}  // namespace

RawResults SearchFiches(std::u16string_view word, std::string_view root_folder,
                        const SearchContext& context) {
  RawResults raw;
  raw.header = u"Résultats de la recherche sur / Results for: ";
  raw.header += word;
  raw.header += u'.';
  const std::string root = NormalPath(root_folder, context.current_folder);

  // One thread walks and loads ahead; this one matches, so that reading and
  // decoding the next fiche overlaps the search of the current one.
  Handover handover(context.file_system, context.code_page);
  std::thread walker([&] {
    std::exception_ptr failure;
    try {
      WalkFolders(root, context.file_system, context.collation, handover);
    } catch (...) {
      failure = std::current_exception();
    }
    handover.Finish(failure);
  });
  struct Joiner {
    Handover& handover;
    std::thread& walker;
    ~Joiner() {
      handover.Cancel();
      walker.join();
    }
  } joiner{handover, walker};

  FicheMatcher matcher(word, context.code_page);
  std::vector<size_t> matches;
  bool first_folder = true;
  for (;;) {
    Handover::Item item = handover.Pop(context.progress);
    if (item.kind == Handover::Item::kEnd) break;
    if (item.kind == Handover::Item::kFolder) {
      if (first_folder) {
        raw.root_entered = item.entered;
      } else if (!item.entered && context.folder_not_entered) {
        context.folder_not_entered(item.path);
      }
      first_folder = false;
      if (context.progress) context.progress();
      continue;
    }
    if (item.kind == Handover::Item::kUnopened) {
      if (context.fiche_not_opened) context.fiche_not_opened(item.path);
      continue;
    }
    const FicheLines& lines = *item.lines;
    raw.term_count += lines.Count() / 2;
    matcher.FindMatches(lines, matches);
    raw.AddFicheResults(std::move(item.path), lines, matches);
    handover.Release(item.lines);
  }
  if (handover.failure()) std::rethrow_exception(handover.failure());
  return raw;
}

}  // namespace quillane
