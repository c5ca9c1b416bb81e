// Allocators for big buffers (result lines, sort items, a fiche's text and line
// index): blocks of 2 MB or more are mapped aligned to 2 MB and offered to the
// kernel as huge pages, so that filling hundreds of megabytes costs a page fault
// per 2 MB, not per 4 kB. Blocks from 128 kB are mapped in ordinary pages,
// smaller ones come from operator new.
#ifndef QUILLANE_PLATFORM_HUGE_PAGE_ALLOCATOR_H_
#define QUILLANE_PLATFORM_HUGE_PAGE_ALLOCATOR_H_

#include <sys/mman.h>

#include <cstdint>
#include <new>
#include <utility>

namespace quillane {

inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// `bytes` rounded up to whole huge pages.
inline constexpr size_t WholeHugePages(size_t bytes) {
  return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

// Maps room for `bytes` (2 MB or more) of zeroed memory aligned to
// kHugePageBytes, in whole huge pages. Only the huge pages that `bytes` fill are
// offered as huge pages: a huge page is all in memory once touched, and the
// tail may never be.
inline void* MapHugePages(size_t bytes) {
  const size_t size = WholeHugePages(bytes);
  const size_t mapped = size + kHugePageBytes;
  void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(p);
  const uintptr_t aligned = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  if (aligned > start) munmap(p, aligned - start);
  if (start + mapped > aligned + size) {
    munmap(reinterpret_cast<void*>(aligned + size), start + mapped - aligned - size);
  }
  madvise(reinterpret_cast<void*>(aligned), bytes / kHugePageBytes * kHugePageBytes,
          MADV_HUGEPAGE);  // advice only
  return reinterpret_cast<void*>(aligned);
}

// `bytes` rounded up to whole pages.
inline constexpr size_t WholePages(size_t bytes) { return (bytes + 4095) / 4096 * 4096; }

// Gives back to the system the whole pages of a block from `allocate(n)` past
// its first `used` elements, which are kept: a block that will not grow further
// costs no more than what it holds, though a huge page, once touched, is all in
// memory. Nothing for smaller blocks, whose pages are in memory only once touched.
template <typename T>
void ReleaseUnusedTail(T* block, size_t n, size_t used) {
  if (n * sizeof(T) < kHugePageBytes) return;
  const uintptr_t start = WholePages(reinterpret_cast<uintptr_t>(block + used));
  const uintptr_t end = reinterpret_cast<uintptr_t>(block) + WholeHugePages(n * sizeof(T));
  if (start < end) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}

// Blocks from this size on are mapped; smaller ones come from operator new.
inline constexpr size_t kMappedBytes = size_t{128} << 10;

// Big blocks are mapped and unmapped directly, so that their memory goes back to
// the system as soon as it is freed, whatever sizes come and go (the C library
// keeps freed blocks of up to megabytes for reuse, once it has freed one).
template <typename T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <typename U>
  HugePageAllocator(const HugePageAllocator<U>&) {}

  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kMappedBytes) return static_cast<T*>(::operator new(bytes));
    if (bytes >= kHugePageBytes) return static_cast<T*>(MapHugePages(bytes));
    void* p = mmap(nullptr, WholePages(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                   -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) {
    const size_t bytes = n * sizeof(T);
    if (bytes < kMappedBytes) {
      ::operator delete(p);
    } else {
      munmap(p, bytes >= kHugePageBytes ? WholeHugePages(bytes) : WholePages(bytes));
    }
  }
  template <typename U>
  bool operator==(const HugePageAllocator<U>&) const {
    return true;
  }
};

// For buffers that are written right after they grow (a fiche's text and line
// index): a vector's resize() leaves new elements of a trivial type
// uninitialized instead of zero-filling memory that is overwritten anyway.
template <typename T>
struct UninitializedHugePageAllocator : HugePageAllocator<T> {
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
