#include "search/two_threads.h"

#include <exception>
#include <new>
#include <system_error>
#include <thread>

namespace quillane {

void RunOnTwoThreads(bool both, const std::function<void(int)>& work) {
  if (!both) return work(0);
  std::exception_ptr failure;
  std::thread helper;
  try {
    helper = std::thread([&] {
      try {
        work(1);
      } catch (...) {
        failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    throw std::bad_alloc();  // no memory for its stack
  }
  try {
    work(0);
  } catch (...) {
    helper.join();
    throw;
  }
  helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace quillane
