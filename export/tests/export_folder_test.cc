#include "export/export_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fake_file_system.h"
#include "testing/error_of.h"
#include "testing/fiche_bytes.h"

namespace quillane {
namespace {

using testing::ElementsAre;

ExportSetup Setup(FileSystem& file_system, const ExportFormat& format = *FindExportFormat("tsv")) {
  return {file_system, CodePage::Windows1252(), Collation(), format, std::nullopt};
}

// Plans and runs the export of `folder` into `output`.
std::vector<std::string> Export(FakeFileSystem& file_system, const std::string& folder,
                                const std::string& output, const ExportObserver& observer = {},
                                const ExportFormat& format = *FindExportFormat("tsv")) {
  const ExportSetup setup = Setup(file_system, format);
  return ExportFiches(PlanExport(folder, output, setup), setup, observer);
}

TEST(ExportFolderTest, MirrorsTheWalkedFoldersIntoMissingOutputFolders) {
  FakeFileSystem file_system;
  file_system.AddFile("/fiches/b.fic", FicheBytes({u"B", u"x", u"y"}));
  file_system.AddFile("/fiches/A.FIC", FicheBytes({u"A"}));
  file_system.AddFile("/fiches/sub/deep/c.Fic", FicheBytes({u"C", u"c"}));
  file_system.AddFile("/fiches/sub/notes.txt", "");
  file_system.AddFile("/fiches/.hidden/h.fic", FicheBytes({u"H"}));
  file_system.AddFolder("/fiches/empty");
  file_system.AddFolder("/elsewhere/lnk-target");
  file_system.AddFile("/elsewhere/lnk-target/l.fic", FicheBytes({u"L"}));
  file_system.AddLink("/fiches/lnk", "/elsewhere/lnk-target");

  EXPECT_THAT(Export(file_system, "/fiches", "/out/new"),
              ElementsAre("/out/new/A.tsv", "/out/new/b.tsv", "/out/new/sub/deep/c.tsv"));
  EXPECT_EQ(file_system.Contents("/out/new/b.tsv"), "#separator:tab\n#html:false\nx\ty\n");
  // Folders are made only where a file goes.
  EXPECT_THAT(file_system.Names("/out/new"), ElementsAre("A.tsv", "b.tsv", "sub"));
  EXPECT_THAT(file_system.Names("/out/new/sub"), ElementsAre("deep"));
}

TEST(ExportFolderTest, NeverReplacesAFileAndUsesTheSameNamesAsTheConversion) {
  FakeFileSystem file_system;
  file_system.AddFile("/fiches/voc.fic", FicheBytes({u"V", u"a", u"b"}));
  file_system.AddFile("/out/voc.kvtml", "mine");
  file_system.AddFolder("/out/voc+.kvtml");  // a folder of that name counts as taken...
  EXPECT_EQ(
      ErrorOf([&] { Export(file_system, "/fiches", "/out", {}, *FindExportFormat("kvtml")); }),
      "Impossible de créer le fichier /out/voc+.kvtml");
  file_system.Remove("/out/voc+.kvtml");
  EXPECT_THAT(Export(file_system, "/fiches", "/out", {}, *FindExportFormat("kvtml")),
              ElementsAre("/out/voc+.kvtml"));
  EXPECT_THAT(Export(file_system, "/fiches", "/out", {}, *FindExportFormat("kvtml")),
              ElementsAre("/out/voc++.kvtml"));
  EXPECT_EQ(file_system.Contents("/out/voc.kvtml"), "mine");
}

TEST(ExportFolderTest, ReportsProgressSkipsUnreadableFichesAndReplacements) {
  FakeFileSystem file_system;
  file_system.AddFile("/fiches/a.fic", FicheBytes({u"A", std::u16string(u"x\0y", 3)}));
  file_system.AddUnreadableFile("/fiches/b.fic");
  file_system.AddFile("/fiches/c.fic", FicheBytes({u"C"}));
  std::vector<std::string> events;
  ExportObserver observer;
  observer.progress = [&](size_t done, size_t total) {
    events.push_back(std::to_string(done) + "/" + std::to_string(total));
  };
  observer.file_written = [&](const std::string& path) { events.push_back("wrote " + path); };
  observer.fiche_not_opened = [&](const std::string& path) { events.push_back("skip " + path); };
  observer.characters_replaced = [&](const std::string& path) {
    events.push_back("replaced " + path);
  };
  Export(file_system, "/fiches", "/out", observer, *FindExportFormat("kvtml"));
  EXPECT_THAT(events, ElementsAre("0/3", "1/3", "replaced /fiches/a.fic", "wrote /out/a.kvtml",
                                  "2/3", "skip /fiches/b.fic", "3/3", "wrote /out/c.kvtml"));
}

// Where the output folder lies against the exported one, judged by identity.
struct NestingCase {
  std::string folder;
  std::string output;
  bool refused;
};

class ExportNestingTest : public testing::TestWithParam<NestingCase> {};

TEST_P(ExportNestingTest, RefusesOneFolderInsideTheOther) {
  FakeFileSystem file_system;
  file_system.AddFile("/data/fiches/sub/a.fic", FicheBytes({u"A"}));
  file_system.AddFolder("/data/out");
  file_system.AddLink("/data/link-to-fiches", "/data/fiches");
  file_system.AddLink("/data/link-to-data", "/data");
  const NestingCase& c = GetParam();
  const std::string error = ErrorOf([&] { Export(file_system, c.folder, c.output); });
  if (c.refused) {
    EXPECT_EQ(error, "Dossiers imbriqués / Nested folders: " + c.folder + ", " + c.output);
    EXPECT_THAT(file_system.Names("/data/fiches/sub"), ElementsAre("a.fic"));
    EXPECT_TRUE(file_system.Names("/data/out").empty());
  } else {
    EXPECT_EQ(error, "(no error)");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportNestingTest,
    testing::Values(NestingCase{"/data/fiches", "/data/fiches", true},
                    NestingCase{"/data/fiches", "/data/fiches/sub", true},
                    NestingCase{"/data/fiches", "/data/fiches/sub/new/newer", true},
                    NestingCase{"/data/fiches", "/data/link-to-fiches/new", true},
                    NestingCase{"/data/fiches/sub", "/data/fiches", true},
                    NestingCase{"/data/fiches/sub", "/data/link-to-fiches", true},
                    NestingCase{"/data/fiches", "/data", true},
                    NestingCase{"/data/link-to-data/fiches", "/data", true},
                    NestingCase{"/data/fiches", "/data/out", false},
                    NestingCase{"/data/fiches", "/data/new", false},
                    NestingCase{"/data/fiches/sub", "/data/fiches-out", false}));

TEST(ExportFolderTest, FoldersThatCannotBeEnteredOrMade) {
  FakeFileSystem file_system;
  file_system.AddFile("/fiches/a.fic", FicheBytes({u"A"}));
  file_system.AddFile("/file", "");
  file_system.AddFolder("/locked");
  file_system.RefuseNewFiles("/locked");
  EXPECT_EQ(ErrorOf([&] { Export(file_system, "/missing", "/out"); }),
            "Dossier introuvable ou inaccessible / Folder not found or not accessible: /missing");
  EXPECT_EQ(ErrorOf([&] { Export(file_system, "/fiches", "/file/out"); }),
            "Impossible de créer le dossier / Cannot create the folder: /file/out");
  EXPECT_EQ(ErrorOf([&] { Export(file_system, "/fiches", "/locked/a/b"); }),
            "Impossible de créer le dossier / Cannot create the folder: /locked/a/b");
  EXPECT_TRUE(file_system.Names("/locked").empty());
  EXPECT_THAT(file_system.Names("/"), ElementsAre("fiches", "file", "locked"));
}

// A link planted in the output folder never redirects a write: the run stops
// there, and what it wrote before stays.
TEST(ExportFolderTest, ALinkInTheOutputFolderStopsTheRun) {
  FakeFileSystem file_system;
  file_system.AddFile("/fiches/a.fic", FicheBytes({u"A"}));
  file_system.AddFile("/fiches/sub/b.fic", FicheBytes({u"B"}));
  file_system.AddFolder("/victim");
  file_system.AddLink("/out/sub", "/victim");
  std::vector<std::string> written;
  ExportObserver observer;
  observer.file_written = [&](const std::string& path) { written.push_back(path); };
  EXPECT_EQ(ErrorOf([&] { Export(file_system, "/fiches", "/out", observer); }),
            "Impossible de créer le dossier / Cannot create the folder: /out/sub");
  EXPECT_THAT(written, ElementsAre("/out/a.tsv"));
  EXPECT_TRUE(file_system.Names("/victim").empty());
}

TEST(ExportFolderTest, AFileThatCannotBeCreatedStopsTheRun) {
  FakeFileSystem file_system;
  file_system.AddFile("/fiches/a.fic", FicheBytes({u"A"}));
  file_system.AddFile("/fiches/sub/b.fic", FicheBytes({u"B"}));
  file_system.AddFile("/fiches/sub/c.fic", FicheBytes({u"C"}));
  file_system.AddFolder("/out/sub");
  file_system.RefuseNewFiles("/out/sub");
  EXPECT_EQ(ErrorOf([&] { Export(file_system, "/fiches", "/out"); }),
            "Impossible de créer le fichier /out/sub/b.tsv");
  EXPECT_THAT(file_system.Names("/out"), ElementsAre("a.tsv", "sub"));
}

// What the command line says of a file that cannot be created: the path and the cause.
std::string CauseOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const FileNotCreated& error) {
    return error.BilingualText();
  }
  return "(no error)";
}

TEST(ExportFolderTest, AFileThatCannotBeCreatedSaysWhy) {
  struct Case {
    std::function<void(FakeFileSystem&)> spoil;
    const char* path;
    const char* cause;
  } cases[] = {
      {[](FakeFileSystem& fs) { fs.RefuseNewFiles("/out", EROFS); }, "/out/a.tsv",
       "Read-only file system"},
      {[](FakeFileSystem& fs) { fs.RefuseNewFiles("/out", ENOSPC); }, "/out/a.tsv",
       "No space left on device"},
      {[](FakeFileSystem& fs) { fs.AddFolder("/out/a.tsv"); }, "/out/a.tsv", "Is a directory"},
      {[](FakeFileSystem& fs) { fs.SetNameLimit(3); }, "/out/.tsv", "File name too long"},
  };
  for (const Case& c : cases) {
    FakeFileSystem file_system;
    file_system.AddFile("/fiches/a.fic", FicheBytes({u"A"}));
    file_system.AddFolder("/out");
    c.spoil(file_system);
    EXPECT_EQ(CauseOf([&] { Export(file_system, "/fiches", "/out"); }),
              std::string("Impossible de créer le fichier / Cannot create the file: ") + c.path +
                  " (" + c.cause + ")");
  }
}

// A hidden fiche exports to a file that shows, so that `convert` reads it back.
TEST(ExportFolderTest, AHiddenFicheExportsToAVisibleName) {
  for (const ExportFormat& format : ExportFormats()) {
    FakeFileSystem file_system;
    file_system.AddFile("/fiches/.fic", FicheBytes({u"A"}));
    file_system.AddFile("/fiches/.x.fic", FicheBytes({u"X"}));
    file_system.AddFile("/fiches/sub/..fic", FicheBytes({u"D"}));
    const std::string ending(format.ending);
    EXPECT_THAT(Export(file_system, "/fiches", "/out", {}, format),
                ElementsAre("/out/_" + ending, "/out/_.x" + ending, "/out/sub/_." + ending));
  }
}

// A folder that the walk cannot enter is reported once, before the fiches, and
// the rest is exported.
TEST(ExportFolderTest, ReportsFoldersThatCannotBeEntered) {
  FakeFileSystem file_system;
  file_system.AddFile("/fiches/a.fic", FicheBytes({u"A"}));
  file_system.AddFile("/fiches/gone/b.fic", FicheBytes({u"B"}));
  file_system.AddFile("/fiches/ok/c.fic", FicheBytes({u"C"}));
  file_system.SetAfterList([&](const std::string& folder) {
    if (folder == "/fiches") file_system.Remove("/fiches/gone");
  });
  std::vector<std::string> events;
  ExportObserver observer;
  observer.folder_not_entered = [&](const std::string& path) {
    events.push_back("not entered " + path);
  };
  observer.file_written = [&](const std::string& path) { events.push_back("wrote " + path); };
  Export(file_system, "/fiches", "/out", observer);
  EXPECT_THAT(events,
              ElementsAre("not entered /fiches/gone", "wrote /out/a.tsv", "wrote /out/ok/c.tsv"));
}

// A tree with all that a run reports: fiches in several folders, one that
// cannot be read, one whose characters KVTML cannot carry, two that take one
// name, and a folder removed once listed.
void AddReportedTree(FakeFileSystem& file_system) {
  for (int folder = 0; folder < 6; ++folder) {
    for (int fiche = 0; fiche < 12; ++fiche) {
      const std::string name = "/fiches/f" + std::to_string(folder) + "/n" +
                               std::to_string(fiche < 10 ? fiche : fiche + 10) + ".fic";
      file_system.AddFile(name, FicheBytes({u"T", u"term", std::u16string(fiche, u'x')}));
    }
  }
  file_system.AddFile("/fiches/f1/n5.FIC", FicheBytes({u"Same", u"name"}));
  file_system.AddUnreadableFile("/fiches/f2/n3.fic");
  file_system.AddFile("/fiches/f4/n7.fic", FicheBytes({u"C", std::u16string(u"a\0b", 3)}));
  file_system.AddFile("/fiches/gone/g.fic", FicheBytes({u"G"}));
  file_system.SetAfterList([&](const std::string& folder) {
    if (folder == "/fiches") file_system.Remove("/fiches/gone");
  });
}

// What a run did: its reports in order, how it ended, the files it left.
struct RunRecord {
  std::vector<std::string> events;
  std::string error;
  std::vector<std::vector<std::string>> files;  // the names in /out and each /out/f<k>
};

RunRecord RunExport(size_t threads, const std::function<void(FakeFileSystem&)>& prepare) {
  FakeFileSystem file_system;
  AddReportedTree(file_system);
  prepare(file_system);
  RunRecord record;
  ExportObserver observer;
  observer.progress = [&](size_t done, size_t total) {
    record.events.push_back(std::to_string(done) + "/" + std::to_string(total));
  };
  observer.file_written = [&](const std::string& path) {
    record.events.push_back("wrote " + path);
  };
  observer.fiche_not_opened = [&](const std::string& path) {
    record.events.push_back("skip " + path);
  };
  observer.folder_not_entered = [&](const std::string& path) {
    record.events.push_back("not entered " + path);
  };
  observer.characters_replaced = [&](const std::string& path) {
    record.events.push_back("replaced " + path);
  };
  ExportSetup setup = quillane::Setup(file_system, *FindExportFormat("kvtml"));
  setup.threads = threads;
  record.error =
      ErrorOf([&] { ExportFiches(PlanExport("/fiches", "/out", setup), setup, observer); });
  record.files.push_back(file_system.Names("/out"));
  for (int folder = 0; folder < 6; ++folder) {
    record.files.push_back(file_system.Names("/out/f" + std::to_string(folder)));
  }
  return record;
}

// On any number of threads a run reports, writes and fails as on one: each
// file named in walk order, each report at its fiche, nothing after a failure.
TEST(ExportFolderTest, SeveralThreadsWriteWhatOneThreadWrites) {
  struct Case {
    std::string name;
    std::function<void(FakeFileSystem&)> prepare;
    std::string error;  // of every run
  };
  const Case cases[] = {
      {"whole", [](FakeFileSystem&) {}, "(no error)"},
      {"a name taken by a folder in the middle",
       [](FakeFileSystem& file_system) {
         file_system.AddFile("/out/f3/n5.kvtml", "mine");
         file_system.AddFolder("/out/f3/n5+.kvtml");
       },
       "Impossible de créer le fichier /out/f3/n5+.kvtml"},
      {"a sub-folder that cannot be made",
       [](FakeFileSystem& file_system) { file_system.AddFile("/out/f4", ""); },
       "Impossible de créer le dossier / Cannot create the folder: /out/f4"},
      {"few descriptors",
       // Exactly as many as one thread needs: the reads ahead never take them.
       [](FakeFileSystem& file_system) { file_system.LimitHandles(5); }, "(no error)"},
  };
  for (const Case& c : cases) {
    const RunRecord one = RunExport(1, c.prepare);
    EXPECT_EQ(one.error, c.error) << c.name;
    for (size_t threads : {2, 8}) {
      const RunRecord many = RunExport(threads, c.prepare);
      EXPECT_EQ(many.error, one.error) << c.name << ", " << threads;
      EXPECT_EQ(many.events, one.events) << c.name << ", " << threads;
      EXPECT_EQ(many.files, one.files) << c.name << ", " << threads;
    }
  }
  // What the table compares: the failing run stops at its fiche (walk order:
  // "n20" before "n3").
  const RunRecord failing = RunExport(1, cases[1].prepare);
  EXPECT_THAT(failing.files[4],
              ElementsAre("n0.kvtml", "n1.kvtml", "n2.kvtml", "n20.kvtml", "n21.kvtml", "n3.kvtml",
                          "n4.kvtml", "n5+.kvtml", "n5.kvtml"));
  EXPECT_TRUE(failing.files[5].empty());
}

// The fiches formatted and not yet written, the most seen at once.
std::atomic<size_t> formatted{0};
std::atomic<size_t> most_ahead{0};
std::atomic<size_t> written_count{0};

std::string CountedTsv(const FicheLines& fiche, const std::optional<KvtmlLocales>&, bool&) {
  const size_t ahead = ++formatted - written_count.load();
  size_t seen = most_ahead.load();
  while (ahead > seen && !most_ahead.compare_exchange_weak(seen, ahead)) {
  }
  return FindExportFormat("tsv")->write(fiche, std::nullopt, *std::make_unique<bool>());
}

// However many fiches, a run holds only a few formatted ahead of the one it writes.
TEST(ExportFolderTest, FormatsFewFichesAheadOfTheWriting) {
  FakeFileSystem file_system;
  for (int i = 0; i < 2000; ++i) {
    file_system.AddFile("/fiches/n" + std::to_string(i) + ".fic", FicheBytes({u"T", u"a", u"b"}));
  }
  const ExportFormat counted{"tsv", ".tsv", false, CountedTsv};
  ExportSetup setup = quillane::Setup(file_system, counted);
  setup.threads = 4;
  ExportObserver observer;
  observer.file_written = [&](const std::string&) { ++written_count; };
  EXPECT_EQ(ExportFiches(PlanExport("/fiches", "/out", setup), setup, observer).size(), 2000u);
  // The window of 4 a thread, the threads' own fiches, the one being written.
  EXPECT_LE(most_ahead.load(), 4u * 4 + 4 + 1);
  EXPECT_GT(most_ahead.load(), 0u);
}

}  // namespace
}  // namespace quillane
