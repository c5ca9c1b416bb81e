// The code pages the fuzz targets exercise, picked by one input byte.
#ifndef QUILLANE_FUZZ_FUZZ_CODE_PAGES_H_
#define QUILLANE_FUZZ_FUZZ_CODE_PAGES_H_

#include <cstdint>

#include "fiche/code_page.h"

namespace quillane {

inline const CodePage& FuzzCodePage(uint8_t selector) {
  static const CodePage pages[] = {CodePage::Open("windows-1252"), CodePage::Open("windows-1250"),
                                   CodePage::Open("windows-932"), CodePage::Open("windows-936")};
  return pages[selector % 4];
}

}  // namespace quillane

#endif  // QUILLANE_FUZZ_FUZZ_CODE_PAGES_H_
