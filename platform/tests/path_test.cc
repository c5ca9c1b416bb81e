#include "platform/path.h"

#include <gtest/gtest.h>

namespace quillane {
namespace {

struct PathCase {
  const char* text;
  const char* current;
  const char* path;
};

TEST(NormalPathTest, AbsoluteByNameWithoutTrailingSlash) {
  for (const PathCase& c : {
           PathCase{"", "/home/ana", "/home/ana"},
           PathCase{"fiches", "/home/ana", "/home/ana/fiches"},
           PathCase{"Fiches/", "/home/ana", "/home/ana/Fiches"},
           PathCase{"/srv/F//x/", "/home/ana", "/srv/F/x"},
           PathCase{"../bob/./f", "/home/ana", "/home/bob/f"},
           PathCase{"/", "/home/ana", "/"},
           PathCase{"..", "/", "/"},
           PathCase{"/../..", "/", "/"},
           PathCase{"", "/", "/"},
           PathCase{"//x", "/", "/x"},
           PathCase{"a/../../..", "/home/ana", "/"},
           PathCase{"\xFF\n/.", "/h", "/h/\xFF\n"},
           // No current folder: a relative text names nothing, never "/".
           PathCase{"", "", ""},
           PathCase{"fiches", "", ""},
           PathCase{"/srv", "", "/srv"},
       }) {
    EXPECT_EQ(NormalPath(c.text, c.current), c.path) << c.text << " in " << c.current;
  }
}

TEST(JoinPathTest, KeepsTheSecondSlashBelowTheRoot) {
  EXPECT_EQ(JoinPath("/f", "a.fic"), "/f/a.fic");
  EXPECT_EQ(JoinPath("/", "a.fic"), "//a.fic");
}

TEST(ChildPathTest, TakesNoSecondSlashBelowTheRoot) {
  EXPECT_EQ(ChildPath("/f", "a/b"), "/f/a/b");
  EXPECT_EQ(ChildPath("/", "a/b"), "/a/b");
}

}  // namespace
}  // namespace quillane
