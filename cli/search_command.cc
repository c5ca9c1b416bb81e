// Placeholder until the search core lands.
#include <cstdio>

#include "cli/commands.h"

namespace quillane {

int RunSearch(const std::vector<std::string>&) {
  std::fputs("quillane search: pas encore disponible / not available yet\n", stderr);
  return kExitUsage;
}

}  // namespace quillane
