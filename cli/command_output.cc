#include "cli/command_output.h"

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "platform/error.h"
#include "platform/utf.h"

namespace quillane {

void PrintPathLine(std::string_view path) {
  const std::string line = PrintableUtf8(path) + '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
}

void PrintNoteLine(bool over_progress, std::string_view line) {
  std::fprintf(stderr, "%s%.*s\n", over_progress ? "\r" : "", static_cast<int>(line.size()),
               line.data());
}

void PrintProblemLine(std::string_view message) {
  const std::string line = PrintableUtf8(message) + '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void PrintErrorLine(std::string_view message) { PrintProblemLine(ErrorBoxText(message)); }

int RunToTheEnd(const std::function<bool()>& job, bool progress_shown,
                std::string_view write_failure) {
  bool written = true;
  try {
    written = job();
  } catch (const Error& error) {
    std::fflush(stdout);
    if (progress_shown) std::fputc('\n', stderr);
    PrintErrorLine(error.what());
    return kExitFailed;
  }
  if (progress_shown) std::fputc('\n', stderr);
  if (!written || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(write_failure.size()), write_failure.data());
    return kExitFailed;
  }
  return kExitOk;
}

}  // namespace quillane
