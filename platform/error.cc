#include "platform/error.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "platform/utf.h"

namespace quillane {

std::string ErrorBoxText(std::string_view message) {
  std::string text(message);
  // Every byte of a multi-byte UTF-8 character is above 0x2E, as is the character.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

Error CannotOpenFile(std::string_view path) {
  return Error("Impossible d'ouvrir le fichier " + ValidUtf8(path));
}

FileNotCreated::FileNotCreated(std::string_view path, int cause)
    : Error("Impossible de créer le fichier " + ValidUtf8(path)), path_(path), cause_(cause) {}

std::string FileNotCreated::BilingualText() const {
  std::string text =
      "Impossible de créer le fichier / Cannot create the file: " + PrintableUtf8(path_);
  // The description in English whatever the locale, as the rest of the line.
  if (cause_ != 0) {
    const char* description = strerrordesc_np(cause_);
    text += " (" + std::string(description ? description : "?") + ")";
  }
  return text;
}

FileNotCreated CannotCreateFile(std::string_view path, int cause) {
  return FileNotCreated(path, cause);
}

Error CannotCreateFolder(std::string_view path) {
  return Error("Impossible de créer le dossier / Cannot create the folder: " + PrintableUtf8(path));
}

RunOutError TooManyOpenFiles() {
  return RunOutError("Trop de fichiers ouverts / Too many open files");
}

void ThrowIfRunOut(int error) {
  switch (error) {
    case EMFILE:
    case ENFILE:
      throw TooManyOpenFiles();
    case ENOMEM:
      throw std::bad_alloc();
    case EAGAIN:
      throw RunOutError("Ressource temporairement indisponible / Resource temporarily unavailable");
    default:
      return;
  }
}

Error FolderNotFound(std::string_view path) {
  return Error("Dossier introuvable ou inaccessible / Folder not found or not accessible: " +
               PrintableUtf8(path));
}

}  // namespace quillane
