#include "search/folder_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "search/tests/fake_folder_lister.h"

namespace quillane {
namespace {

using testing::ElementsAre;

// Records the walk; fiches named in `broken` cannot be opened.
class RecordingVisitor : public WalkVisitor {
 public:
  void OnFolder(const std::string& path, bool entered) override {
    events.push_back((entered ? "folder " : "not entered ") + path);
  }
  bool OnFiche(const std::string& path) override {
    events.push_back("fiche " + path);
    return path.find("broken") == std::string::npos;
  }
  std::vector<std::string> events;
};

TEST(SortNamesTest, IgnoresLetterCaseKeepsAccentsAndBreaksTiesByBytes) {
  std::vector<std::string> names = {
      "b.fic",   "\xC3\xA9t\xC3\xA9.fic" /*été*/, "A.fic", "e.fic", "C.FIC", "a.fic", "\xFF.fic",
      "\xFE.fic"};
  SortNames(names, Collation());
  // Two ill-formed names both read U+FFFD: their bytes order them.
  EXPECT_THAT(names, ElementsAre("A.fic", "a.fic", "b.fic", "C.FIC", "e.fic",
                                 "\xC3\xA9t\xC3\xA9.fic", "\xFE.fic", "\xFF.fic"));
}

TEST(WalkFoldersTest, BreadthFirstWithFichesBeforeSubFolders) {
  FakeFolderLister lister;
  lister.AddFiche("/r/z.fic", "");
  lister.AddFiche("/r/B.fic", "");
  lister.AddFiche("/r/b/deep/x.fic", "");
  lister.AddFiche("/r/a/y.fic", "");
  lister.AddFolder("/r/C");
  RecordingVisitor visitor;
  WalkFolders("/r", lister, Collation(), visitor);
  EXPECT_THAT(visitor.events,
              ElementsAre("folder /r", "fiche /r/B.fic", "fiche /r/z.fic", "folder /r/a",
                          "fiche /r/a/y.fic", "folder /r/b", "folder /r/C", "folder /r/b/deep",
                          "fiche /r/b/deep/x.fic"));
}

TEST(WalkFoldersTest, BelowTheRootFolderSubFoldersAreEnteredWithOneSlash) {
  FakeFolderLister lister;
  lister.AddFiche("/top.fic", "");
  lister.AddFiche("/fiches/x.fic", "");
  RecordingVisitor visitor;
  WalkFolders("/", lister, Collation(), visitor);
  EXPECT_THAT(visitor.events,
              ElementsAre("folder /", "fiche //top.fic", "folder /fiches", "fiche /fiches/x.fic"));
}

TEST(WalkFoldersTest, AFicheThatCannotBeOpenedEndsItsFolderOnly) {
  FakeFolderLister lister;
  lister.AddFiche("/r/a.fic", "");
  lister.AddFiche("/r/b-broken.fic", "");
  lister.AddFiche("/r/c.fic", "");
  lister.AddFiche("/r/sub/d.fic", "");
  lister.AddFiche("/r/sub/e-broken.fic", "");
  lister.AddFiche("/r/sub/f.fic", "");
  lister.AddFiche("/r/sub/g/h.fic", "");
  RecordingVisitor visitor;
  WalkFolders("/r", lister, Collation(), visitor);
  // /r's sub-folders are never queued, so nothing below /r is walked.
  EXPECT_THAT(visitor.events, ElementsAre("folder /r", "fiche /r/a.fic", "fiche /r/b-broken.fic"));
}

TEST(WalkFoldersTest, AFolderThatCannotBeEnteredGivesNothingAndTheWalkGoesOn) {
  FakeFolderLister lister;
  lister.AddFiche("/r/b-broken.fic", "");
  lister.AddFiche("/r/sub/broken-folder/x.fic", "");  // never reached
  lister.AddFiche("/s/a/broken.fic", "");
  lister.AddFiche("/s/a/sub/x.fic", "");
  lister.AddFiche("/s/b/y.fic", "");
  lister.AddFolder("/s/gone");
  RecordingVisitor visitor;
  WalkFolders("/s", lister, Collation(), visitor);
  EXPECT_THAT(visitor.events, ElementsAre("folder /s", "folder /s/a", "fiche /s/a/broken.fic",
                                          "folder /s/b", "fiche /s/b/y.fic", "folder /s/gone"));
  RecordingVisitor missing;
  WalkFolders("/nowhere", lister, Collation(), missing);
  EXPECT_THAT(missing.events, ElementsAre("not entered /nowhere"));
}

}  // namespace
}  // namespace quillane
