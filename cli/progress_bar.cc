#include "cli/progress_bar.h"

#include <cstdio>
#include <string>

namespace quillane {

void ShowProgress(size_t done, size_t total) {
  constexpr size_t kWidth = 30;
  const size_t filled = total == 0 ? 0 : done * kWidth / total;
  std::string bar(filled, '#');
  bar.append(kWidth - filled, '.');
  std::fprintf(stderr, "\r[%s] %zu/%zu", bar.c_str(), done, total);
  std::fflush(stderr);
}

}  // namespace quillane
