// quillane export anki [--deck NAME] [--] FOLDER FILE: one file for Anki's
// text import holding every fiche below FOLDER, a deck per fiche.
#ifndef QUILLANE_CLI_EXPORT_ANKI_COMMAND_H_
#define QUILLANE_CLI_EXPORT_ANKI_COMMAND_H_

#include <optional>
#include <string>

namespace quillane {

// Runs the export of `folder` into the new file `file` (either relative to the
// working folder) under the root deck `deck` (FOLDER's name when absent), with
// the standard output, standard error and exit statuses of the other exports:
// the path written; each fiche that cannot be opened; 0, 1 when the file
// cannot be written, 2 before anything is written.
int RunExportAnki(const std::string& folder, const std::string& file,
                  const std::optional<std::string>& deck);

}  // namespace quillane

#endif  // QUILLANE_CLI_EXPORT_ANKI_COMMAND_H_
