// The search when any one allocation fails, on whichever thread it falls: the
// search gives all its results (but for a fiche that could not have the memory
// to be read, named as one that cannot be opened) or throws std::bad_alloc to
// its caller, never ends the process. Its own executable: it replaces operator
// new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "fiche/collation.h"
#include "platform/fake_file_system.h"
#include "search/search_fiches.h"
#include "testing/fiche_bytes.h"

namespace {

// Allocations left before one fails; negative: none fails.
std::atomic<long> allocations_left{-1};

}  // namespace

void* operator new(size_t size) {
  if (allocations_left.load(std::memory_order_relaxed) >= 0 && allocations_left.fetch_sub(1) == 0) {
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The allocations go to malloc, so their release does too.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace quillane {
namespace {

// A tree of several folders, each with fiches that hold the word: every
// thread of the search (the walk, the readers, the caller) allocates.
TEST(SearchAllocationFailure, AnyOneAllocationThatFailsIsTheCallersBadAlloc) {
  FakeFileSystem file_system;
  for (int i = 0; i < 24; ++i) {
    file_system.AddFile("/f/d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".fic",
                        FicheBytes({u"T", u"chat", u"cat", u"chien", u"dog"}));
  }
  const Collation collation;
  size_t not_opened = 0;
  const SearchContext context{CodePage::Windows1252(),
                              collation,
                              file_system,
                              "/",
                              {},
                              [&](const std::string&) { ++not_opened; },
                              {}};
  const size_t all = SearchFiches(u"chat", "/f", context).size();
  ASSERT_EQ(all, 24u);
  int failed = 0;
  for (long k = 0; k < 4000; ++k) {
    not_opened = 0;
    allocations_left = k;
    size_t found = 0;
    try {
      found = SearchFiches(u"chat", "/f", context).size();
    } catch (const std::bad_alloc&) {
      ++failed;
      found = all;
    }
    const bool none_failed = allocations_left.exchange(-1) >= 0;
    EXPECT_EQ(found + not_opened, all) << k;
    if (none_failed) break;  // past the search's last allocation
  }
  EXPECT_GT(failed, 100);
}

}  // namespace
}  // namespace quillane
