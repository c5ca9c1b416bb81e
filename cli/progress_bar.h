// The progress bar that the sub-commands draw on a terminal's standard error.
#ifndef QUILLANE_CLI_PROGRESS_BAR_H_
#define QUILLANE_CLI_PROGRESS_BAR_H_

#include <cstddef>

namespace quillane {

// Draws "[#####.....] done/total" over the current line of standard error
// (it starts with "\r"); a full bar when done == total, an empty one for 0 of 0.
void ShowProgress(size_t done, size_t total);

}  // namespace quillane

#endif  // QUILLANE_CLI_PROGRESS_BAR_H_
