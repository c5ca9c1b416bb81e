#include "search/fiche_pipeline.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/read_file.h"

namespace quillane {

namespace {

// Fiches read ahead of their turn: at most this many, and kSlotsPerReader a
// reader when there are more readers (a network share, where each fiche waits
// for its open while those behind it are read), holding at most about
// kAheadUnits code units (plus the fiches being read), so that memory stays
// bounded whatever the fiches' sizes.
constexpr size_t kFicheSlots = 64;
constexpr size_t kSlotsPerReader = 8;
constexpr size_t kAheadUnits = size_t{4} << 20;
// A slot keeps its buffers for the next fiche it holds; of the free slots, at
// most kBigFreeSlots (one a reader) keep more than kLargeSlotBytes, and they are
// taken first, so that big fiches in a row reuse big buffers and memory stays
// bounded.
constexpr ptrdiff_t kBigFreeSlots = 2;
constexpr size_t kLargeSlotBytes = size_t{128} << 10;
// The calling thread is woken once this many fiches are ready, not for each,
// and the walking thread once this many slots are free: waking a thread costs
// more than matching a small fiche.
constexpr size_t kBatch = 32;
// Readers waiting for fiches are woken once this many are queued, or when the
// walk moves to another folder.
constexpr size_t kJobBatch = 4;
// Fiches a reader takes at a time: fewer hand-overs between threads.
constexpr size_t kReaderBatch = 4;
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

bool HoldsBigBuffers(const FicheSlot* slot) { return slot->lines.HeldBytes() > kLargeSlotBytes; }

}  // namespace

FichePipeline::Item FichePipeline::EndItem() {
  return Item{Item::kEnd, false, false, true, {}, nullptr, nullptr, {}};
}

FichePipeline::FichePipeline(FileSystem& file_system, const CodePage& code_page,
                             size_t most_folders, size_t readers)
    : file_system_(file_system),
      code_page_(code_page),
      most_folders_(most_folders),
      slots_(std::max(kFicheSlots, kSlotsPerReader * readers)) {
  for (FicheSlot& slot : slots_) free_.push_back(&slot);
}

void FichePipeline::OnFolder(const std::string& path, const std::string& relative, bool entered) {
  std::lock_guard lock(mutex_);
  Push(Item{Item::kFolder, entered, relative.empty(), true, path, nullptr, nullptr, {}});
  WakeReaders();  // the last folder's fiches are all queued
}

void FichePipeline::OnFiche(const std::shared_ptr<const Folder>& folder, const std::string& name,
                            const std::string& path) {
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
  FicheSlot* slot = free_.back();
  free_.pop_back();
  Push(Item{Item::kFiche, false, false, false, path, slot, Lease(folder), name});
  jobs_.push_back(&items_.back());
  if (jobs_.size() >= kJobBatch) WakeReaders();
}

bool FichePipeline::Stopped() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void FichePipeline::WaitForFolderRoom() {
  {
    std::lock_guard lock(mutex_);
    WakeReaders();  // the fiches queued so far free their folders once read
    WakeCaller();
  }
  std::unique_lock held(held_mutex_);
  while (!stop_waiting_ && folders_held_ >= most_folders_) folder_released_.wait(held);
}

void FichePipeline::FinishWalk(std::exception_ptr failure) {
  std::lock_guard lock(mutex_);
  walk_ended_ = true;
  try {
    Push(EndItem());
  } catch (...) {  // no end for the caller to take: the failure ends its wait
    if (!failure) failure = std::current_exception();
  }
  if (failure && !failure_) failure_ = failure;
  job_queued_.notify_all();
  caller_woken_.notify_one();
}

void FichePipeline::Read(std::u16string_view word) {
  try {
    ReadAll(word);
  } catch (...) {
    Cancel(std::current_exception());
  }
}

void FichePipeline::ReadAll(std::u16string_view word) {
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
      const size_t count =
          last_units >= kAheadUnits / 8 ? 1 : std::clamp<size_t>(jobs_.size() / 2, 1, kReaderBatch);
      taken.assign(jobs_.begin(), jobs_.begin() + static_cast<ptrdiff_t>(count));
      jobs_.erase(jobs_.begin(), jobs_.begin() + static_cast<ptrdiff_t>(count));
      LendBigBuffers(taken);
    }
    // The items stay where they are until they are ready: the caller takes
    // only ready ones.
    opened.assign(taken.size(), false);
    for (size_t i = 0; i < taken.size(); ++i) opened[i] = ReadAndMatch(*taken[i], matcher);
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

void FichePipeline::TakeReady(const std::function<void()>& idle, std::vector<Item>& taken) {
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

void FichePipeline::Release(const std::vector<FicheSlot*>& slots) {
  ptrdiff_t big_free;
  {
    std::lock_guard lock(mutex_);
    big_free = std::count_if(free_.begin(), free_.end(), HoldsBigBuffers);
  }
  size_t units = 0;
  for (FicheSlot* slot : slots) {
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
  for (FicheSlot* slot : slots) {
    if (HoldsBigBuffers(slot)) {
      free_.push_back(slot);
    } else {
      free_.insert(free_.begin(), slot);
    }
  }
  if (walker_waits_ && free_.size() >= kBatch) slot_freed_.notify_one();
  if (was_full && loaded_units_ < kAheadUnits) job_queued_.notify_all();
}

void FichePipeline::Cancel(std::exception_ptr failure) {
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

std::exception_ptr FichePipeline::failure() const {
  std::lock_guard lock(mutex_);
  return failure_;
}

// Reads the item's fiche into its slot and finds the lines that hold the word;
// false when it could not be opened or would not fit in memory.
bool FichePipeline::ReadAndMatch(const Item& item, FicheMatcher& matcher) {
  FicheSlot& slot = *item.slot;
  if (slot.lines.Read(file_system_, *item.folder, item.name, code_page_) != ReadFailure::kNone) {
    return false;
  }
  matcher.FindMatches(slot.lines, slot.matches);
  return true;
}

// With the lock held. The walk gave the fiches their slots long before they are
// read: the big buffers of free slots go to those that a reader takes now, so
// that big fiches in a row are read into memory already mapped.
void FichePipeline::LendBigBuffers(const std::vector<Item*>& taken) {
  // Free slots with big buffers are the last ones (Release).
  for (Item* item : taken) {
    if (free_.empty() || !HoldsBigBuffers(free_.back())) return;
    if (HoldsBigBuffers(item->slot)) continue;
    FicheSlot* const lender = free_.back();
    std::swap(item->slot->lines, lender->lines);
    free_.pop_back();
    free_.insert(free_.begin(), lender);  // its buffers are small now
  }
}

// With the lock held. `folder` as the queued fiches hold it: one share for
// all the fiches of a folder, counted in folders_held_ until the last of
// them is read.
std::shared_ptr<const Folder> FichePipeline::Lease(const std::shared_ptr<const Folder>& folder) {
  std::shared_ptr<const Folder> lease = lease_.lock();
  if (lease && lease.get() == folder.get()) return lease;
  {
    std::lock_guard held(held_mutex_);
    ++folders_held_;
  }
  lease = std::shared_ptr<const Folder>(folder.get(), [this, keep = folder](const Folder*) mutable {
    keep.reset();  // closes the folder, unless the walk is still in it
    std::lock_guard held(held_mutex_);
    --folders_held_;
    folder_released_.notify_one();
  });
  lease_ = lease;
  return lease;
}

// With the lock held.
void FichePipeline::Push(Item item) {
  items_.push_back(std::move(item));
  if (items_.back().ready) AdvanceReady();
}

// Counts the items at the front that are ready, and wakes the caller once a
// batch of them is.
void FichePipeline::AdvanceReady() {
  while (ready_ < items_.size() && items_[ready_].ready) ++ready_;
  if (ready_ >= kBatch || walk_ended_) WakeCaller();
}

// Wakes the readers that wait for a fiche, if one is queued.
void FichePipeline::WakeReaders() {
  if (readers_waiting_ > 0 && !jobs_.empty()) job_queued_.notify_all();
}

// Wakes the caller if it waits and something is ready: called also before
// any other thread waits, so that no thread waits for the caller while the
// caller waits for a batch.
void FichePipeline::WakeCaller() {
  if (caller_waits_ && ready_ > 0) caller_woken_.notify_one();
}

}  // namespace quillane
