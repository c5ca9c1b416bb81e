#include "search/search_fiches.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "platform/error.h"
#include "platform/path.h"
#include "platform/utf.h"
#include "search/fiche_matcher.h"
#include "search/folder_walk.h"

namespace quillane {

namespace {

// Fiches read ahead of their turn: at most this many, holding at most about
// kAheadUnits code units (plus the fiches being read), so that memory stays
// bounded whatever the fiches' sizes.
constexpr size_t kFicheSlots = 64;
constexpr size_t kAheadUnits = size_t{4} << 20;
// A slot keeps its buffers for the next fiche it holds; of the free slots, at
// most kBigFreeSlots (one a reader) keep more than kLargeSlotBytes, and they are
// taken first, so that big fiches in a row reuse big buffers and memory stays
// bounded.
constexpr ptrdiff_t kBigFreeSlots = 2;
constexpr size_t kLargeSlotBytes = size_t{512} << 10;
// The calling thread is woken once this many fiches are ready, not for each,
// and the walking thread once this many slots are free: waking a thread costs
// more than matching a small fiche.
constexpr size_t kBatch = 32;
// Readers waiting for fiches are woken once this many are queued, or when the
// walk moves to another folder.
constexpr size_t kJobBatch = 4;
// Fiches a reader takes at a time: fewer hand-overs between threads.
constexpr size_t kReaderBatch = 4;
// Threads that read and match fiches, each its own fiche.
constexpr unsigned kMostReaders = 4;
// Folders kept open for the fiches queued in them; a folder below the root is
// opened again by name when the walk comes back to it, so a few are enough.
constexpr size_t kMostFolders = 8;
// Descriptors that a search holds besides its readers' fiches and the folders
// above: the root, one more while the walk lists or enters a folder, and one
// while the memory left is read.
constexpr size_t kOtherHandles = 3;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

// A fiche read and matched ahead of its turn.
struct Slot {
  FicheLines lines;
  std::vector<size_t> matches;  // the lines that hold the word
};

bool HoldsBigBuffers(const Slot* slot) { return slot->lines.HeldBytes() > kLargeSlotBytes; }

// What the walk finds, in walk order: the walking thread queues folders and
// fiches; reader threads read and match the queued fiches, several at once, each
// on its own; the calling thread takes the items back in walk order as each
// becomes ready.
class Pipeline : public WalkVisitor {
 public:
  struct Item {
    enum Kind { kFolder, kFiche, kEnd } kind;
    // kFolder: whether it could be entered; kFiche: whether it could be opened.
    bool entered = false;
    bool ready = false;  // a fiche once read and matched; the others at once
    std::string path;
    Slot* slot = nullptr;
    std::shared_ptr<const Folder> folder;  // a fiche's folder, until it is read
    std::string name;                      // a fiche's name in it
  };

  static Item EndItem() { return Item{Item::kEnd, false, true, {}, nullptr, nullptr, {}}; }

  Pipeline(FileSystem& file_system, const CodePage& code_page, size_t most_folders)
      : file_system_(file_system),
        code_page_(code_page),
        most_folders_(most_folders),
        slots_(kFicheSlots) {
    for (Slot& slot : slots_) free_.push_back(&slot);
  }

  // Walking thread.
  void OnFolder(const std::string& path, bool entered) override {
    std::lock_guard lock(mutex_);
    Push(Item{Item::kFolder, entered, true, path, nullptr, nullptr, {}});
    WakeReaders();  // the last folder's fiches are all queued
  }
  void OnFiche(const std::shared_ptr<const Folder>& folder, const std::string& name,
               const std::string& path) override {
    std::unique_lock lock(mutex_);
    if (free_.empty()) {
      WakeReaders();
      WakeCaller();  // let it take what is ready
      walker_waits_ = true;
      // Once out of slots, wait for a batch of them.
      while (!cancelled_ && free_.size() < kBatch) slot_freed_.wait(lock);
      walker_waits_ = false;
    }
    if (cancelled_) return;
    Slot* slot = free_.back();
    free_.pop_back();
    Push(Item{Item::kFiche, false, false, path, slot, Lease(folder), name});
    jobs_.push_back(&items_.back());
    if (jobs_.size() >= kJobBatch) WakeReaders();
  }
  bool Stopped() const override {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }
  void WaitForFolderRoom() override {
    {
      std::lock_guard lock(mutex_);
      WakeReaders();  // the fiches queued so far free their folders once read
      WakeCaller();
    }
    std::unique_lock held(held_mutex_);
    while (!stop_waiting_ && folders_held_ >= most_folders_) folder_released_.wait(held);
  }
  void FinishWalk(std::exception_ptr failure) {
    std::lock_guard lock(mutex_);
    if (failure && !failure_) failure_ = failure;
    walk_ended_ = true;
    Push(EndItem());
    job_queued_.notify_all();
    caller_woken_.notify_one();
  }

  // Reader threads: read and match queued fiches, in queue order, a few small
  // ones at a time, until the walk has ended and no fiche is left, or the search
  // is cancelled.
  void Read(std::u16string_view word) {
    FicheMatcher matcher(word, code_page_);
    std::vector<Item*> taken;
    std::vector<bool> opened;
    size_t last_units = 0;  // of the last batch read
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        while (!cancelled_ && (jobs_.empty() || loaded_units_ >= kAheadUnits)) {
          if (jobs_.empty() && walk_ended_) return;
          WakeCaller();
          ++readers_waiting_;
          job_queued_.wait(lock);
          --readers_waiting_;
        }
        if (cancelled_) return;
        // Half of what is queued, so that the other readers find work too; one
        // at a time after big fiches, so that no reader holds several at once.
        const size_t count = last_units >= kAheadUnits / 8
                                 ? 1
                                 : std::clamp<size_t>(jobs_.size() / 2, 1, kReaderBatch);
        taken.assign(jobs_.begin(), jobs_.begin() + static_cast<ptrdiff_t>(count));
        jobs_.erase(jobs_.begin(), jobs_.begin() + static_cast<ptrdiff_t>(count));
        LendBigBuffers(taken);
      }
      // The items stay where they are until they are ready: the caller takes
      // only ready ones.
      opened.assign(taken.size(), false);
      try {
        for (size_t i = 0; i < taken.size(); ++i) opened[i] = ReadAndMatch(*taken[i], matcher);
      } catch (...) {
        Cancel(std::current_exception());
        return;
      }
      last_units = 0;
      std::lock_guard lock(mutex_);
      for (size_t i = 0; i < taken.size(); ++i) {
        Item& item = *taken[i];
        item.entered = opened[i];
        item.ready = true;
        item.folder.reset();
        if (opened[i]) last_units += item.slot->lines.Text().size();
      }
      loaded_units_ += last_units;
      AdvanceReady();
    }
  }

  // Calling thread. Waits for items in walk order and moves every one that is
  // ready into `taken`, calling `idle` now and then while it waits.
  void TakeReady(const std::function<void()>& idle, std::vector<Item>& taken) {
    taken.clear();
    std::unique_lock lock(mutex_);
    while (ready_ == 0 && !failure_) {
      caller_waits_ = true;
      const bool timed_out =
          caller_woken_.wait_for(lock, kProgressInterval) == std::cv_status::timeout;
      caller_waits_ = false;
      if (timed_out && ready_ == 0 && idle) {
        lock.unlock();
        idle();
        lock.lock();
      }
    }
    if (failure_) {
      taken.push_back(EndItem());
      return;
    }
    for (; ready_ > 0; --ready_) {
      taken.push_back(std::move(items_.front()));
      items_.pop_front();
    }
  }
  // Gives fiches' slots back once their results are taken.
  void Release(const std::vector<Slot*>& slots) {
    ptrdiff_t big_free;
    {
      std::lock_guard lock(mutex_);
      big_free = std::count_if(free_.begin(), free_.end(), HoldsBigBuffers);
    }
    size_t units = 0;
    for (Slot* slot : slots) {
      units += slot->lines.Text().size();
      if (HoldsBigBuffers(slot) && big_free++ >= kBigFreeSlots) slot->lines.ReleaseMemory();
      if (slot->matches.capacity() > kLargeSlotBytes / sizeof(size_t)) {
        std::vector<size_t>().swap(slot->matches);
      }
    }
    std::lock_guard lock(mutex_);
    const bool was_full = loaded_units_ >= kAheadUnits;
    loaded_units_ -= std::min(loaded_units_, units);
    // The walk takes slots from the back: those with big buffers first.
    for (Slot* slot : slots) {
      if (HoldsBigBuffers(slot)) {
        free_.push_back(slot);
      } else {
        free_.insert(free_.begin(), slot);
      }
    }
    if (walker_waits_ && free_.size() >= kBatch) slot_freed_.notify_one();
    if (was_full && loaded_units_ < kAheadUnits) job_queued_.notify_all();
  }
  void Cancel(std::exception_ptr failure = nullptr) {
    std::lock_guard lock(mutex_);
    if (failure && !failure_) failure_ = failure;
    cancelled_ = true;
    {
      std::lock_guard held(held_mutex_);
      stop_waiting_ = true;
    }
    folder_released_.notify_all();
    slot_freed_.notify_all();
    job_queued_.notify_all();
    caller_woken_.notify_one();
  }
  std::exception_ptr failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
  }

 private:
  // Reads the item's fiche into its slot and finds the lines that hold the word;
  // false when it could not be opened or would not fit in memory.
  bool ReadAndMatch(const Item& item, FicheMatcher& matcher) {
    Slot& slot = *item.slot;
    if (slot.lines.Read(file_system_, *item.folder, item.name, code_page_) != ReadFailure::kNone) {
      return false;
    }
    matcher.FindMatches(slot.lines, slot.matches);
    return true;
  }

  // With the lock held. The walk gave the fiches their slots long before they are
  // read: the big buffers of free slots go to those that a reader takes now, so
  // that big fiches in a row are read into memory already mapped.
  void LendBigBuffers(const std::vector<Item*>& taken) {
    // Free slots with big buffers are the last ones (Release).
    for (Item* item : taken) {
      if (free_.empty() || !HoldsBigBuffers(free_.back())) return;
      if (HoldsBigBuffers(item->slot)) continue;
      Slot* const lender = free_.back();
      std::swap(item->slot->lines, lender->lines);
      free_.pop_back();
      free_.insert(free_.begin(), lender);  // its buffers are small now
    }
  }

  // With the lock held. `folder` as the queued fiches hold it: one share for
  // all the fiches of a folder, counted in folders_held_ until the last of
  // them is read.
  std::shared_ptr<const Folder> Lease(const std::shared_ptr<const Folder>& folder) {
    std::shared_ptr<const Folder> lease = lease_.lock();
    if (lease && lease.get() == folder.get()) return lease;
    {
      std::lock_guard held(held_mutex_);
      ++folders_held_;
    }
    lease =
        std::shared_ptr<const Folder>(folder.get(), [this, keep = folder](const Folder*) mutable {
          keep.reset();  // closes the folder, unless the walk is still in it
          std::lock_guard held(held_mutex_);
          --folders_held_;
          folder_released_.notify_one();
        });
    lease_ = lease;
    return lease;
  }

  // With the lock held.
  void Push(Item item) {
    items_.push_back(std::move(item));
    if (items_.back().ready) AdvanceReady();
  }
  // Counts the items at the front that are ready, and wakes the caller once a
  // batch of them is.
  void AdvanceReady() {
    while (ready_ < items_.size() && items_[ready_].ready) ++ready_;
    if (ready_ >= kBatch || walk_ended_) WakeCaller();
  }
  // Wakes the readers that wait for a fiche, if one is queued.
  void WakeReaders() {
    if (readers_waiting_ > 0 && !jobs_.empty()) job_queued_.notify_all();
  }
  // Wakes the caller if it waits and something is ready: called also before
  // any other thread waits, so that no thread waits for the caller while the
  // caller waits for a batch.
  void WakeCaller() {
    if (caller_waits_ && ready_ > 0) caller_woken_.notify_one();
  }

  FileSystem& file_system_;
  const CodePage& code_page_;
  const size_t most_folders_;
  // The folders that queued fiches keep open; the walk waits for room before
  // it opens another. Taken after mutex_, never before.
  std::mutex held_mutex_;
  std::condition_variable folder_released_;
  size_t folders_held_ = 0;
  bool stop_waiting_ = false;
  std::weak_ptr<const Folder> lease_;  // of the folder whose fiches are queued last
  std::vector<Slot> slots_;
  mutable std::mutex mutex_;
  std::condition_variable slot_freed_;    // the walking thread waits for a slot
  std::condition_variable job_queued_;    // readers wait for a fiche, or for memory
  std::condition_variable caller_woken_;  // the caller waits for ready items
  bool caller_waits_ = false;
  bool walker_waits_ = false;
  int readers_waiting_ = 0;
  std::vector<Slot*> free_;
  // Items in walk order; elements never move while queued (a deque grows and
  // shrinks at its ends only), so readers hold pointers to them.
  std::deque<Item> items_;
  size_t ready_ = 0;         // the items at the front of items_ that are ready
  std::deque<Item*> jobs_;   // fiches not yet taken by a reader, in walk order
  size_t loaded_units_ = 0;  // of the fiches read and not yet released
  bool walk_ended_ = false;
  bool cancelled_ = false;
  std::exception_ptr failure_;
};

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
  const unsigned most_readers = static_cast<unsigned>(std::clamp<size_t>(
      std::min<size_t>(room / 2, std::thread::hardware_concurrency()), 1, kMostReaders));
  const size_t most_folders =
      std::clamp<size_t>(room - std::min<size_t>(room, most_readers), 1, kMostFolders);
  Pipeline pipeline(context.file_system, context.code_page, most_folders);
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
    Pipeline& pipeline;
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

  bool first_folder = true;
  std::vector<Pipeline::Item> taken;
  std::vector<Slot*> done;
  for (bool ended = false; !ended;) {
    pipeline.TakeReady(context.progress, taken);
    done.clear();
    for (Pipeline::Item& item : taken) {
      if (item.kind == Pipeline::Item::kEnd) {
        ended = true;
        break;
      }
      if (item.kind == Pipeline::Item::kFolder) {
        if (first_folder) {
          raw.root_entered = item.entered;
        } else if (!item.entered && context.folder_not_entered) {
          context.folder_not_entered(item.path);
        }
        first_folder = false;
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
