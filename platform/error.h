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

// A file that cannot be created. what() is "Impossible de créer le fichier
// <path>", the text the error boxes show; the command line says it in both
// languages with the system's cause (BilingualText).
class FileNotCreated : public Error {
 public:
  FileNotCreated(std::string_view path, int cause);
  // "Impossible de créer le fichier / Cannot create the file: <path> (<the
  // system's text for cause, such as No space left on device>)", control
  // characters of `path` as "?"; without the parenthesis when `cause` is 0.
  std::string BilingualText() const;

 private:
  std::string path_;
  int cause_;
};

// "Impossible d'ouvrir le fichier <path>", and the file `path` that cannot be
// created because of the errno `cause` (0 when the system gave none). `path` is
// the file system's bytes; invalid UTF-8 in it is shown as U+FFFD.
Error CannotOpenFile(std::string_view path);
FileNotCreated CannotCreateFile(std::string_view path, int cause = 0);

// "Impossible de créer le dossier / Cannot create the folder: <path>", control
// characters of `path` shown as "?".
Error CannotCreateFolder(std::string_view path);

// A failure because the process or the system ran out of something (open
// files, a resource of the kernel), never because of what was asked for: a
// front end reports it as a failed job, not as a usage error.
class RunOutError : public Error {
 public:
  using Error::Error;
};

// "Trop de fichiers ouverts / Too many open files": the process, or the system,
// holds as many open files as it may.
RunOutError TooManyOpenFiles();

// Returns when `error` (the errno of a failed system call) says something of
// the file or folder asked for. When it says instead that the process or the
// system ran out of something, throws what names the cause, so that running
// out never passes for a file that cannot be opened: TooManyOpenFiles for
// EMFILE and ENFILE, std::bad_alloc for ENOMEM (shown as "Mémoire insuffisante
// / Out of memory"), "Ressource temporairement indisponible / Resource
// temporarily unavailable" for EAGAIN.
void ThrowIfRunOut(int error);

// "Dossier introuvable ou inaccessible / Folder not found or not accessible: <path>",
// control characters of `path` shown as "?".
Error FolderNotFound(std::string_view path);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_ERROR_H_
