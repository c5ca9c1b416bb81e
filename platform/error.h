// The one failure type of the programs.
#ifndef QUILLANE_PLATFORM_ERROR_H_
#define QUILLANE_PLATFORM_ERROR_H_

#include <stdexcept>
#include <string>
#include <string_view>

namespace quillane {

// A failure that carries the system's own message text, in UTF-8, for example
// "Impossible d'ouvrir le fichier /home/ana/voc.kvtml". Cores throw it; only the
// windows and the command-line tool turn it into what a person reads.
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// The text of the error box for `message`: the message, with a full stop added
// when its last character's code is above that of "." (after a letter or a digit,
// not after ")", "!" or "%"). An empty message stays empty.
std::string ErrorBoxText(std::string_view message);

// "Impossible d'ouvrir le fichier <path>" and "Impossible de créer le fichier <path>".
// `path` is the file system's bytes; invalid UTF-8 in it is shown as U+FFFD.
Error CannotOpenFile(std::string_view path);
Error CannotCreateFile(std::string_view path);

// "Impossible de créer le dossier / Cannot create the folder: <path>", control
// characters of `path` shown as "?".
Error CannotCreateFolder(std::string_view path);

// "Dossier introuvable ou inaccessible / Folder not found or not accessible: <path>",
// control characters of `path` shown as "?".
Error FolderNotFound(std::string_view path);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_ERROR_H_
