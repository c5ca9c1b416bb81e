// The hand-off of a search between its threads: one walking thread queues the
// folders and fiches it finds, reader threads read and match the queued fiches,
// several at once, each its own, and the calling thread takes the items back in
// walk order as each becomes ready.
#ifndef QUILLANE_SEARCH_FICHE_PIPELINE_H_
#define QUILLANE_SEARCH_FICHE_PIPELINE_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "fiche/code_page.h"
#include "fiche/fiche_lines.h"
#include "platform/file_system.h"
#include "search/fiche_matcher.h"
#include "walk/folder_walk.h"

namespace quillane {

// A fiche read and matched ahead of its turn.
struct FicheSlot {
  FicheLines lines;
  std::vector<size_t> matches;  // the lines that hold the word
};

// Promises:
// - the caller gets every folder and fiche of the walk once, in walk order, then
//   one kEnd item; once the walk or a reader has failed, the next take gives
//   kEnd alone, and failure() tells why;
// - memory stays bounded: at most a fixed number of fiches are read ahead (one
//   slot each), holding at most about 4 Mi code units beyond the fiches being
//   read, and few slots keep big buffers once free;
// - descriptors stay bounded: the queued fiches keep at most `most_folders`
//   folders open (WaitForFolderRoom), besides one fiche a reader;
// - Cancel ends the walk's and the readers' waits at once: the walk stops and
//   the readers return.
//
// Why no wake-up is lost. Every condition a thread waits for is checked, and
// every change to it is made, under the mutex of its condition variable, so a
// notification can never fall between the check and the wait:
// - mutex_ guards the slots, the items, the jobs, the units loaded, the flags of
//   who waits, the end of the walk, the cancel and the failure;
//   - slot_freed_: the walking thread waits for a batch of free slots, with
//     walker_waits_ set; Release notifies after freeing slots, Cancel after
//     cancelling;
//   - job_queued_: readers wait for a queued fiche and for loaded units below
//     the bound, counted in readers_waiting_; the walk notifies once a few
//     fiches are queued or it moves to another folder, before it ever waits
//     (for slots or for folder room) and when it ends; Release notifies once
//     the loaded units fall below the bound, Cancel after cancelling. Readers
//     are thus woken in batches, never later than the walk's next wait or its
//     end, so queued fiches are never left unread;
//   - caller_woken_: the caller waits for a ready item at the front, with
//     caller_waits_ set; whoever makes items ready (readers, the walk for its
//     folders) notifies once a batch of them is ready at the front, or any
//     once the walk has ended; every other thread notifies before it waits, so
//     no thread waits for the caller while the caller waits for a batch; a
//     failure and Cancel notify too. The caller also wakes by itself every
//     progress interval to call `idle`.
// - held_mutex_ guards the count of folders the queued fiches keep open and
//   stop_waiting_; the walking thread waits on folder_released_ for room, after
//   waking readers and caller so that the fiches holding folders get read; the
//   last fiche of a folder notifies after the count goes down, Cancel after
//   setting stop_waiting_. held_mutex_ is taken after mutex_, never before.
class FichePipeline : public WalkVisitor {
 public:
  struct Item {
    enum Kind { kFolder, kFiche, kEnd } kind;
    // kFolder: whether it could be entered; kFiche: whether it could be opened.
    bool entered = false;
    bool root = false;   // a kFolder that is the root of the walk
    bool ready = false;  // a fiche once read and matched; the others at once
    std::string path;
    FicheSlot* slot = nullptr;
    std::shared_ptr<const Folder> folder;  // a fiche's folder, until it is read
    std::string name;                      // a fiche's name in it
  };

  // `most_folders`: the folders that queued fiches may keep open, at least 1;
  // `readers`: the threads that will call Read.
  FichePipeline(FileSystem& file_system, const CodePage& code_page, size_t most_folders,
                size_t readers);

  // Walking thread (WalkVisitor), then FinishWalk once the walk has ended
  // (with the failure that ended it, if any); FinishWalk never throws: a
  // failure of its own becomes the search's.
  void OnFolder(const std::string& path, const std::string& relative, bool entered) override;
  void OnFiche(const std::shared_ptr<const Folder>& folder, const std::string& name,
               const std::string& path) override;
  bool Stopped() const override;
  void WaitForFolderRoom() override;
  void FinishWalk(std::exception_ptr failure);

  // Reader threads: read and match queued fiches, in queue order, a few small
  // ones at a time, until the walk has ended and no fiche is left, or the search
  // is cancelled. Any failure, running out of memory anywhere in a reader's
  // work included, cancels the search with it; nothing escapes.
  void Read(std::u16string_view word);

  // Calling thread. Waits for items in walk order and moves every one that is
  // ready into `taken`, calling `idle` now and then while it waits.
  void TakeReady(const std::function<void()>& idle, std::vector<Item>& taken);
  // Gives fiches' slots back once their results are taken.
  void Release(const std::vector<FicheSlot*>& slots);

  // Any thread: stops every thread's work, keeping the first failure given.
  void Cancel(std::exception_ptr failure = nullptr);
  std::exception_ptr failure() const;

 private:
  static Item EndItem();
  void ReadAll(std::u16string_view word);
  bool ReadAndMatch(const Item& item, FicheMatcher& matcher);
  void LendBigBuffers(const std::vector<Item*>& taken);
  std::shared_ptr<const Folder> Lease(const std::shared_ptr<const Folder>& folder);
  void Push(Item item);
  void AdvanceReady();
  void WakeReaders();
  void WakeCaller();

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
  std::vector<FicheSlot> slots_;
  mutable std::mutex mutex_;
  std::condition_variable slot_freed_;    // the walking thread waits for a slot
  std::condition_variable job_queued_;    // readers wait for a fiche, or for memory
  std::condition_variable caller_woken_;  // the caller waits for ready items
  bool caller_waits_ = false;
  bool walker_waits_ = false;
  int readers_waiting_ = 0;
  std::vector<FicheSlot*> free_;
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

}  // namespace quillane

#endif  // QUILLANE_SEARCH_FICHE_PIPELINE_H_
