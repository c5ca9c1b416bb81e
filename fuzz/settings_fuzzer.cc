// Any bytes of a settings file parse: values and at most kMaxLineWarnings
// warnings, each one line naming the file, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/settings_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const quillane::ParsedSettings parsed = quillane::ParseSettings(bytes, "/c/Quillane.conf");
  if (parsed.warnings.size() > quillane::kMaxLineWarnings) std::abort();
  for (const std::string& warning : parsed.warnings) {
    if (warning.find('\n') != std::string::npos) std::abort();
    if (warning.find("/c/Quillane.conf:") == std::string::npos) std::abort();
  }
  for (const auto& [name, value] : parsed.general) {
    // inih hands over C strings of one line each.
    if (name.find_first_of(std::string_view("\0\n", 2)) != std::string::npos) std::abort();
    if (value.find_first_of(std::string_view("\0\n", 2)) != std::string::npos) std::abort();
  }
  return 0;
}
