// What every sub-command prints in the same form (a path, the error line) and
// how each ends: the progress bar's line closed, standard output flushed, the
// error line, the exit status. Written once so that the commands cannot drift
// apart.
#ifndef QUILLANE_CLI_COMMAND_OUTPUT_H_
#define QUILLANE_CLI_COMMAND_OUTPUT_H_

#include <functional>
#include <string_view>

namespace quillane {

// Prints `path` on standard output as one line: each control character but tab
// as "?", bytes that are not UTF-8 as U+FFFD.
void PrintPathLine(std::string_view path);

// Prints `line` on standard error, over the progress bar's line when
// `over_progress` (the bar is redrawn below it).
void PrintNoteLine(bool over_progress, std::string_view line);

// Prints `message` on standard error as one line worded as the error box words
// it (ErrorBoxText), each control character as "?" and bytes that are not
// UTF-8 as U+FFFD, so that it cannot drive the terminal.
void PrintErrorLine(std::string_view message);

// Prints `message` on standard error as one line naming a problem of what was
// asked for, found before the job starts (status 2), as `search` names a folder
// it cannot enter: without the error box's full stop, each control character
// as "?" and bytes that are not UTF-8 as U+FFFD.
void PrintProblemLine(std::string_view message);

// Runs `job`, which prints the command's output on standard output and
// returns false when a write of it failed, and ends the command:
// - when the job throws an Error: what it printed is flushed, then the error
//   line (PrintErrorLine): kExitFailed;
// - when a write failed, or standard output cannot be flushed: the line
//   `write_failure` on standard error: kExitFailed;
// - otherwise kExitOk.
// With `progress_shown` (a progress bar on standard error's last line), that
// line is ended first, so that nothing is written over the bar.
int RunToTheEnd(const std::function<bool()>& job, bool progress_shown,
                std::string_view write_failure);

}  // namespace quillane

#endif  // QUILLANE_CLI_COMMAND_OUTPUT_H_
