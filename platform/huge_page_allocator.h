// Allocators for big buffers (a fiche's text and line index, result lines, sort
// items): blocks of 2 MB or more are aligned to 2 MB and offered to the kernel as
// huge pages, so that filling hundreds of megabytes costs a page fault per 2 MB,
// not per 4 kB. Smaller blocks come from operator new.
#ifndef QUILLANE_PLATFORM_HUGE_PAGE_ALLOCATOR_H_
#define QUILLANE_PLATFORM_HUGE_PAGE_ALLOCATOR_H_

#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <utility>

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

// The same for buffers that are written right after they grow: a vector's
// resize() leaves new elements of a trivial type uninitialized instead of
// zero-filling memory that is overwritten anyway.
template <typename T>
struct UninitializedHugePageAllocator : HugePageAllocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitializedHugePageAllocator<U>;
  };

  UninitializedHugePageAllocator() = default;
  template <typename U>
  UninitializedHugePageAllocator(const UninitializedHugePageAllocator<U>&) {}

  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_HUGE_PAGE_ALLOCATOR_H_
