// Any bytes given to the KVTML version 2 reader give a fiche, nothing (not
// version 2) or the reader's error, never a crash, a hang or a line holding a
// line end.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "convert/kvtml2_reader.h"
#include "fuzz/fuzz_code_pages.h"
#include "platform/error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const quillane::CodePage& page = quillane::FuzzCodePage(data[0]);
  try {
    bool read_as_code_page = false;
    const std::optional<quillane::FicheLines> fiche = quillane::ReadKvtmlVersion2(
        std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), "fuzz.kvtml", page,
        read_as_code_page);
    if (!fiche) {
      if (read_as_code_page) std::abort();
      return 0;
    }
    if (fiche->Count() == 0 || fiche->Count() % 2 == 0) std::abort();
    for (size_t i = 0; i < fiche->Count(); ++i) {
      if (fiche->Line(i).find_first_of(u"\r\n\u2028") != std::u16string_view::npos) std::abort();
    }
  } catch (const quillane::Error&) {
  }
  return 0;
}
