// Work cut in two halves, the second on a thread of its own.
#ifndef QUILLANE_SEARCH_TWO_THREADS_H_
#define QUILLANE_SEARCH_TWO_THREADS_H_

#include <functional>

namespace quillane {

// Runs `work(0)` on this thread and, if `both`, `work(1)` on a second one,
// and returns once both have ended; rethrows what either threw (the first
// half's failure first). A second thread that cannot be started is
// std::bad_alloc: it lacks memory for its stack.
void RunOnTwoThreads(bool both, const std::function<void(int)>& work);

}  // namespace quillane

#endif  // QUILLANE_SEARCH_TWO_THREADS_H_
