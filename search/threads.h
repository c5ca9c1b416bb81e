// Work cut in parts, each on a thread of its own.
#ifndef QUILLANE_SEARCH_THREADS_H_
#define QUILLANE_SEARCH_THREADS_H_

#include <cstddef>
#include <functional>

namespace quillane {

// Runs `work(0)` on this thread and `work(1)` to `work(count - 1)` on threads of
// their own, and returns once all have ended; rethrows what one threw (that of
// the lowest part first). Where the system cannot start a thread (no memory
// for its stack), the parts from it on are not run: so the parts must share
// their work out among themselves. A `count` of 0 runs nothing.
void RunOnThreads(size_t count, const std::function<void(size_t part)>& work);

}  // namespace quillane

#endif  // QUILLANE_SEARCH_THREADS_H_
