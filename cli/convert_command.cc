// Placeholder until the convert core lands.
#include <cstdio>

#include "cli/commands.h"

namespace quillane {

int RunConvert(const std::vector<std::string>&) {
  std::fputs("quillane convert: pas encore disponible / not available yet\n", stderr);
  return kExitUsage;
}

}  // namespace quillane
