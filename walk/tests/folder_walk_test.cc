/*
 * Walks small folder trees and compares the calls a visitor receives, flattened into one list of
 * strings, with the expected order; name sorting and the fiche ending are checked on their own.
 * Most trees are built in a FakeFileSystem, whose after-list hook can change the tree in the
 * middle of a walk, and the last test makes such a change on disk through a PosixFileSystem
 * subclass. Events pile up in a RecordingVisitor and are not cleared, so each walk gets its own.
 */
#include "walk/folder_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fake_file_system.h"
#include "platform/posix_file_system.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

using testing::ElementsAre;

// Records the walk.
class RecordingVisitor : public WalkVisitor {
 public:
  void OnFolder(const std::string& path, const std::string& relative, bool entered) override {
    // A folder that could not be entered is reported too, so the prefix has to tell the two cases
    // apart.
    events.push_back((entered ? "folder " : "not entered ") + path);
    relatives.push_back(relative);
  }
  void OnFiche(const std::shared_ptr<const Folder>& folder, const std::string& name,
               const std::string& path) override {
    // The separator is added even when the folder is "/", which gives "//top.fic" for a fiche
    // directly in the root.
    EXPECT_EQ(path, folder->path() + "/" + name);
    events.push_back("fiche " + path);
  }
  std::vector<std::string> events;
  std::vector<std::string> relatives;  // of each folder, in walk order
};

TEST(SortNamesTest, IgnoresLetterCaseKeepsAccentsAndBreaksTiesByBytes) {
  // "\xFF" is put in before "\xFE", so a sort that left ties in input order would fail. Plain byte
  // order would fail too, by putting "C.FIC" before "a.fic".
  std::vector<std::string> names = {
      "b.fic",   "\xC3\xA9t\xC3\xA9.fic" /*été*/, "A.fic", "e.fic", "C.FIC", "a.fic", "\xFF.fic",
      "\xFE.fic"};
  Collation().SortNames(names);
  // Two ill-formed names both read U+FFFD: their bytes order them.
  EXPECT_THAT(names, ElementsAre("A.fic", "a.fic", "b.fic", "C.FIC", "e.fic",
                                 "\xC3\xA9t\xC3\xA9.fic", "\xFE.fic", "\xFF.fic"));
}

TEST(IsFicheNameTest, AnyLetterCaseOfTheEnding) {
  // The ending alone is enough (".fic"), and the bytes before it need not be valid UTF-8.
  for (const char* name : {"a.fic", "B.FIC", "c.FiC", ".fic", "\xFF.fic"}) {
    EXPECT_TRUE(IsFicheName(name)) << name;
  }
  // The dot is part of the ending, so "afic" fails, and so does a trailing space.
  for (const char* name : {"a.fi", "fic", "a.fic.txt", "a.fic ", "afic"}) {
    EXPECT_FALSE(IsFicheName(name)) << name;
  }
}

TEST(WalkFoldersTest, BreadthFirstWithFichesBeforeSubFolders) {
  FakeFileSystem file_system;
  file_system.AddFile("/r/z.fic", "");
  file_system.AddFile("/r/B.fic", "");
  file_system.AddFile("/r/notes.txt", "");
  // Only the file is added, yet "b" and "deep" are walked as folders. "deep" has to come after
  // "/r/C": going depth first would put it right after "/r/b".
  file_system.AddFile("/r/b/deep/x.fic", "");
  file_system.AddFile("/r/a/y.fic", "");
  file_system.AddFolder("/r/C");
  // Neither this folder nor notes.txt leaves an event, whereas the empty folder C is still
  // reported.
  file_system.AddFolder("/r/.hidden");
  RecordingVisitor visitor;
  WalkFolders("/r", file_system, Collation(), visitor);
  EXPECT_THAT(visitor.events,
              ElementsAre("folder /r", "fiche /r/B.fic", "fiche /r/z.fic", "folder /r/a",
                          "fiche /r/a/y.fic", "folder /r/b", "folder /r/C", "folder /r/b/deep",
                          "fiche /r/b/deep/x.fic"));
  // The root's relative path is empty, and those below it carry no leading slash.
  EXPECT_THAT(visitor.relatives, ElementsAre("", "a", "b", "C", "b/deep"));
}

TEST(WalkFoldersTest, BelowTheRootFolderSubFoldersAreEnteredWithOneSlash) {
  FakeFileSystem file_system;
  file_system.AddFile("/top.fic", "");
  file_system.AddFile("/fiches/x.fic", "");
  RecordingVisitor visitor;
  WalkFolders("/", file_system, Collation(), visitor);
  EXPECT_THAT(visitor.events,
              ElementsAre("folder /", "fiche //top.fic", "folder /fiches", "fiche /fiches/x.fic"));
  EXPECT_THAT(visitor.relatives, ElementsAre("", "fiches"));
}

TEST(WalkFoldersTest, AFolderThatCannotBeEnteredGivesNothingAndTheWalkGoesOn) {
  FakeFileSystem file_system;
  file_system.AddFile("/s/a/x.fic", "");
  file_system.AddFile("/s/b/y.fic", "");
  file_system.AddFolder("/s/gone");
  // Removed between its folder's listing and its turn.
  file_system.SetAfterList([&](const std::string& folder) {
    // The hook also runs for the other folders listed, hence the check. By now "gone" is already
    // in the listing of "/s", so its turn still comes.
    if (folder == "/s") file_system.Remove("/s/gone");
  });
  RecordingVisitor visitor;
  WalkFolders("/s", file_system, Collation(), visitor);
  EXPECT_THAT(visitor.events,
              ElementsAre("folder /s", "folder /s/a", "fiche /s/a/x.fic", "folder /s/b",
                          "fiche /s/b/y.fic", "not entered /s/gone"));
  // The relative path is given for a folder that was not entered as well.
  EXPECT_THAT(visitor.relatives, ElementsAre("", "a", "b", "gone"));
  RecordingVisitor missing;
  WalkFolders("/nowhere", file_system, Collation(), missing);
  EXPECT_THAT(missing.events, ElementsAre("not entered /nowhere"));
}

// Links to folders are never walked; the root itself may be reached through one.
TEST(WalkFoldersTest, NeverThroughALink) {
  FakeFileSystem file_system;
  file_system.AddFile("/r/a/x.fic", "");
  file_system.AddFile("/outside/secret.fic", "");
  // Links to folders leave no event at all, not even "not entered"; following "loop" would lead
  // back to the root again and again.
  file_system.AddLink("/r/lnk", "/outside");
  file_system.AddLink("/r/loop", "/r");
  file_system.AddLink("/r/link.fic", "/outside/secret.fic");  // a link to a fiche is read
  file_system.AddLink("/via", "/r");
  RecordingVisitor visitor;
  WalkFolders("/via", file_system, Collation(), visitor);
  // Paths keep the name the walk was started with, "/via", and not the "/r" it leads to.
  EXPECT_THAT(visitor.events, ElementsAre("folder /via", "fiche /via/link.fic", "folder /via/a",
                                          "fiche /via/a/x.fic"));
}

// A folder swapped for a link between its listing and its turn counts as a
// folder that cannot be entered.
TEST(WalkFoldersTest, AFolderSwappedForALinkIsNotEntered) {
  FakeFileSystem file_system;
  file_system.AddFile("/r/b/x.fic", "");
  file_system.AddFile("/r/b/c/y.fic", "");
  file_system.AddFile("/outside/secret.fic", "");
  // Has the same name, "c", as a sub folder of the real "/r/b", so a walk that followed the link,
  // at "b" or further down, would show up as an extra event.
  file_system.AddFile("/outside/c/deeper.fic", "");
  file_system.SetAfterList([&](const std::string& folder) {
    if (folder != "/r") return;
    file_system.Remove("/r/b");
    file_system.AddLink("/r/b", "/outside");
  });
  RecordingVisitor visitor;
  WalkFolders("/r", file_system, Collation(), visitor);
  EXPECT_THAT(visitor.events, ElementsAre("folder /r", "not entered /r/b"));
}

// The same on the real file system: the listing is wrapped so that the swap
// happens right after the root is listed.
class SwappingFileSystem : public PosixFileSystem {
 public:
  explicit SwappingFileSystem(const TempFolder& tree) : tree_(tree) {}
  bool List(const Folder& folder, NameFilter keep_file, FolderListing& listing) override {
    // Listing comes first, so that the result still names "b" as a real folder when the link takes
    // its place.
    const bool listed = PosixFileSystem::List(folder, keep_file, listing);
    if (folder.path() == tree_ / "r") {
      // Moved aside and not removed: a rename works on a folder that still has files in it, and it
      // frees the name for the link.
      std::filesystem::rename(tree_ / "r/b", tree_ / "b.old");
      std::filesystem::create_directory_symlink(tree_ / "outside", tree_ / "r/b");
    }
    return listed;
  }

 private:
  // Held by reference, so the TempFolder must outlive this object; the test declares it first.
  const TempFolder& tree_;
};

TEST(WalkFoldersTest, ARealFolderSwappedForALinkIsNotEntered) {
  TempFolder tree;
  tree.Write("r/b/x.fic", "");
  tree.Write("outside/secret.fic", "");
  tree.Write("outside/c/deeper.fic", "");
  SwappingFileSystem file_system(tree);
  RecordingVisitor visitor;
  WalkFolders(tree / "r", file_system, Collation(), visitor);
  // "/" binds tighter than "+", so each path is joined before the prefix is added.
  EXPECT_THAT(visitor.events, ElementsAre("folder " + tree / "r", "not entered " + tree / "r/b"));
}

}  // namespace
}  // namespace quillane
