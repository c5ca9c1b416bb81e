// Any bytes load as some lines, and saving them then loading gives them back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fiche/fiche_lines.h"
#include "fuzz/fuzz_code_pages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const quillane::CodePage& page = quillane::FuzzCodePage(data[0]);
  quillane::FicheLines fiche;
  fiche.Decode(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), page);
  for (size_t i = 0; i < fiche.Count(); ++i) {
    if (fiche.Line(i).find_first_of(u"\r\n\u2028") != std::u16string_view::npos) std::abort();
  }
  quillane::FicheLines again;
  again.Decode(fiche.Bytes(), page);
  if (again.Count() != fiche.Count()) std::abort();
  for (size_t i = 0; i < fiche.Count(); ++i) {
    if (again.Line(i) != fiche.Line(i)) std::abort();
  }
  return 0;
}
