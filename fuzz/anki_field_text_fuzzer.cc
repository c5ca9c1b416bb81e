// Any bytes as an Anki note field give one fiche line: no line end, no NUL,
// no white space at either end, never a crash or a hang.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/anki_field_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string line =
      quillane::AnkiFieldText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (line.find_first_of(u"\r\n\u2028\u2029") != std::u16string::npos) std::abort();
  if (line.find(u'\0') != std::u16string::npos) std::abort();
  if (!line.empty() && (line.front() == u' ' || line.back() == u' ')) std::abort();
  return 0;
}
