// The message of the Error that a call throws, for tests.
#ifndef QUILLANE_TESTING_ERROR_OF_H_
#define QUILLANE_TESTING_ERROR_OF_H_

#include <string>

#include "platform/error.h"

namespace quillane {

// The message of the Error that `call()` throws; "(no error)" when it throws
// none. Other exceptions pass through.
template <typename Call>
std::string ErrorOf(Call&& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.what();
  }
  return "(no error)";
}

}  // namespace quillane

#endif  // QUILLANE_TESTING_ERROR_OF_H_
