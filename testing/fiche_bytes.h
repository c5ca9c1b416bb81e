// Writing test fiches and reading test failures.
#ifndef QUILLANE_TESTING_FICHE_BYTES_H_
#define QUILLANE_TESTING_FICHE_BYTES_H_

#include <string>
#include <vector>

#include "fiche/fiche_lines.h"

namespace quillane {

// The saved bytes of a fiche of `lines` (UTF-16LE with its byte order mark).
inline std::string FicheBytes(const std::vector<std::u16string>& lines) {
  FicheLines fiche;
  for (const std::u16string& line : lines) fiche.Append(line);
  return fiche.Bytes();
}

}  // namespace quillane

#endif  // QUILLANE_TESTING_FICHE_BYTES_H_
