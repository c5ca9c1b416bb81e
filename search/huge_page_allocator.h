// An allocator for the big buffers of a search (result lines, sort items): blocks
// of 2 MB or more are aligned to 2 MB and offered to the kernel as huge pages, so
// that filling hundreds of megabytes costs a page fault per 2 MB, not per 4 kB.
// Smaller blocks come from operator new.
#ifndef QUILLANE_SEARCH_HUGE_PAGE_ALLOCATOR_H_
#define QUILLANE_SEARCH_HUGE_PAGE_ALLOCATOR_H_

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace quillane {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

template <typename T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) {}

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kHugePageBytes) return static_cast<T*>(::operator new(bytes));
    const size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* p = std::aligned_alloc(kHugePageBytes, rounded);
    if (!p) throw std::bad_alloc();
    madvise(p, rounded, MADV_HUGEPAGE);  // advice only: its failure changes nothing
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    if (n * sizeof(T) < kHugePageBytes) {
      ::operator delete(p);
    } else {
      std::free(p);
    }
  }
  template <typename U>
  bool operator==(const HugePageAllocator<U>&) const {
    return true;
  }
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_HUGE_PAGE_ALLOCATOR_H_
