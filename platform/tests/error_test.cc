#include "platform/error.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace quillane
