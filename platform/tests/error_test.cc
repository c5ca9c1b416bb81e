#include "platform/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "testing/error_of.h"

namespace quillane {
namespace {

TEST(ErrorBoxText, FullStopAfterCharactersAboveTheFullStop) {
  struct Case {
    const char* message;
    const char* text;
  } cases[] = {
      {"Impossible d'ouvrir le fichier /a/b.kvtml", "Impossible d'ouvrir le fichier /a/b.kvtml."},
      {"Indice de liste hors limites (-1)", "Indice de liste hors limites (-1)"},
      {"fin 7", "fin 7."},
      {"Bravo !", "Bravo !"},
      {"100 %", "100 %"},
      {"déjà fait.", "déjà fait."},
      {"é", "é."},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.text);
}

TEST(ErrorBoxText, MessagesNameInvalidUtf8PathsSafely) {
  EXPECT_STREQ(CannotOpenFile("/t/a\xFF.fic").what(),
               "Impossible d'ouvrir le fichier /t/a\uFFFD.fic");
  EXPECT_STREQ(CannotCreateFile("/t/b.fic").what(), "Impossible de créer le fichier /t/b.fic");
}

TEST(FileNotCreated, TheBoxKeepsItsTextAndTheCommandLineSaysWhy) {
  const std::string said = "Impossible de créer le fichier / Cannot create the file: /t/a?b.fic";
  for (const auto& [cause, text] :
       std::vector<std::pair<int, std::string>>{{ENOENT, said + " (No such file or directory)"},
                                                {EISDIR, said + " (Is a directory)"},
                                                {EROFS, said + " (Read-only file system)"},
                                                {ENOSPC, said + " (No space left on device)"},
                                                {0, said}}) {
    const FileNotCreated error = CannotCreateFile("/t/a\nb.fic", cause);
    EXPECT_STREQ(error.what(), "Impossible de créer le fichier /t/a\nb.fic");
    EXPECT_EQ(error.BilingualText(), text);
  }
}

TEST(ThrowIfRunOut, NamesTheResourceThatRanOutAndNothingElse) {
  struct Case {
    int error;
    const char* message;
  } cases[] = {
      {EMFILE, "Trop de fichiers ouverts / Too many open files"},
      {ENFILE, "Trop de fichiers ouverts / Too many open files"},
      {EAGAIN, "Ressource temporairement indisponible / Resource temporarily unavailable"},
      {ENOENT, "(no error)"},
      {EACCES, "(no error)"},
      {ELOOP, "(no error)"},
      {ENAMETOOLONG, "(no error)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf([&] { ThrowIfRunOut(c.error); }), c.message);
  EXPECT_THROW(ThrowIfRunOut(ENOMEM), std::bad_alloc);
}

}  // namespace
}  // namespace quillane
