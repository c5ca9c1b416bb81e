#include "search/threads.h"

#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace quillane {

void RunOnThreads(size_t count, const std::function<void(size_t part)>& work) {
  if (count == 0) return;
  std::vector<std::exception_ptr> failures(count);
  const auto run = [&](size_t part) {
    try {
      work(part);
    } catch (...) {
      failures[part] = std::current_exception();
    }
  };
  std::vector<std::jthread> helpers;
  helpers.reserve(count - 1);
  try {
    for (size_t part = 1; part < count; ++part) helpers.emplace_back(run, part);
  } catch (const std::system_error&) {
    // Run on the threads started.
  }
  run(0);
  helpers.clear();  // joins them
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace quillane
