// An exported KVTML 2 file converted back by the conversion gives the fiche it
// came from, line for line, but for what the format and the reader define:
// entry texts through the code page, an empty translation after a last term
// without one, white space trimmed at both ends of a text, and an empty title
// read back as "Sans titre". Every exported file is well-formed (xmllint).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "convert/kvtml_folder.h"
#include "export/export_folder.h"
#include "fiche/fiche_lines.h"
#include "platform/posix_file_system.h"
#include "platform/utf.h"
#include "quillane_version.h"
#include "testing/fiche_bytes.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

using Lines = std::vector<std::u16string>;

bool WellFormed(const std::string& path) {
  return std::system((std::string(XMLLINT) + " --noout '" + path + "'").c_str()) == 0;
}

// The number of entries in a KVTML document: each has one term.
size_t EntryCount(const std::string& kvtml) {
  size_t count = 0;
  for (size_t at = kvtml.find("<translation id=\"0\">"); at != std::string::npos;
       at = kvtml.find("<translation id=\"0\">", at + 1)) {
    ++count;
  }
  return count;
}

Lines LinesOf(const FicheLines& fiche) {
  Lines lines;
  for (size_t i = 0; i < fiche.Count(); ++i) lines.emplace_back(fiche.Line(i));
  return lines;
}

// Exports every fiche below `folder` as KVTML into `output`, checks each file,
// converts them back and returns the fiches read back, by relative path.
std::vector<std::pair<std::string, Lines>> RoundTrip(const std::string& folder,
                                                     const std::string& output) {
  PosixFileSystem file_system;
  const CodePage& page = CodePage::Windows1252();
  const ExportSetup setup{file_system, page, Collation(), *FindExportFormat("kvtml"), std::nullopt};
  const ExportPlan plan = PlanExport(folder, output, setup);
  std::vector<std::pair<std::string, Lines>> back;
  const std::vector<std::string> written = ExportFiches(plan, setup);
  EXPECT_EQ(written.size(), plan.fiches.size());
  FicheLines fiche;
  for (size_t i = 0; i < written.size(); ++i) {
    const std::string& path = written[i];
    EXPECT_TRUE(WellFormed(path)) << path;
    TempFolder read;
    std::filesystem::copy_file(path, read / "back.kvtml");
    fiche.Load(file_system, plan.fiches[i].path, page);
    EXPECT_EQ(EntryCount(read.Read("back.kvtml")), fiche.Count() / 2) << path;
    const ConvertSetup convert{file_system, page, AccentTable::For(page), Collation(), "/"};
    std::string last_folder;
    ConvertKvtmlFolder(read.path(), convert, last_folder);
    fiche.Load(file_system, read / "back.fic", page);
    back.emplace_back(path.substr(output.size() + 1), LinesOf(fiche));
  }
  return back;
}

struct RoundTripCase {
  std::string name;
  Lines lines;
  Lines back;  // what the conversion gives back
};

class RoundTripTest : public testing::TestWithParam<RoundTripCase> {};

TEST_P(RoundTripTest, ConvertingTheExportBackGivesTheFiche) {
  TempFolder folder;
  folder.Write("fiches/" + GetParam().name + ".fic", FicheBytes(GetParam().lines));
  const auto back = RoundTrip(folder / "fiches", folder / "out");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].first, GetParam().name + ".kvtml");
  EXPECT_EQ(back[0].second, GetParam().back);
}

INSTANTIATE_TEST_SUITE_P(
    Fiches, RoundTripTest,
    testing::Values(
        RoundTripCase{"pairs",
                      {u"Animaux / Animals", u"le chat", u"the cat", u"le chien", u"the dog"},
                      {u"Animaux / Animals", u"le chat", u"the cat", u"le chien", u"the dog"}},
        RoundTripCase{"title_only", {u"Titre seul"}, {u"Titre seul"}},
        RoundTripCase{"odd_count", {u"T", u"a", u"b", u"c"}, {u"T", u"a", u"b", u"c", u""}},
        RoundTripCase{"empty_lines", {u"T", u"", u"b", u"a", u""}, {u"T", u"", u"b", u"a", u""}},
        RoundTripCase{"empty_title", {u"", u"a", u"b"}, {u"Sans titre", u"a", u"b"}},
        RoundTripCase{"no_lines", {}, {u"Sans titre"}},
        RoundTripCase{"windows_1252",
                      {u"Caf\u00E9", u"\u00E9t\u00E9 \u0153uvre", u"\u20AC 5 \u00BD"},
                      {u"Caf\u00E9", u"\u00E9t\u00E9 \u0153uvre", u"\u20AC 5 \u00BD"}},
        RoundTripCase{"outside_1252",
                      {u"Titre \u0159 \u65E5\u672C", u"\u0159 \u010Das", u"\u03A9 \U0001F600"},
                      {u"Titre \u0159 \u65E5\u672C", u"r cas", u"? ?"}},
        RoundTripCase{"xml_specials",
                      {u"& < > \" '", u"rock & roll", u"<b>bold</b>", u"\"quoted\"", u"it's ]]>"},
                      {u"& < > \" '", u"rock & roll", u"<b>bold</b>", u"\"quoted\"", u"it's ]]>"}},
        RoundTripCase{"blanks",
                      {u"  Titre  ", u"  a  b  ", u"\tc\t", u"d"},
                      {u"Titre", u"a  b", u"c", u"d", u""}}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// A hidden fiche comes back too: its export is not hidden from the conversion.
TEST(RoundTripHiddenTest, AFicheWhoseNameBeginsWithADotComesBack) {
  TempFolder folder;
  folder.Write("fiches/.fic", FicheBytes({u"Point", u"a", u"b"}));
  folder.Write("fiches/.x.fic", FicheBytes({u"X", u"c", u"d"}));
  PosixFileSystem file_system;
  const CodePage& page = CodePage::Windows1252();
  const ExportSetup setup{file_system, page, Collation(), *FindExportFormat("kvtml"), std::nullopt};
  ExportFiches(PlanExport(folder / "fiches", folder / "out", setup), setup);
  const ConvertSetup convert{file_system, page, AccentTable::For(page), Collation(), "/"};
  std::string last_folder;
  const ConvertReport report = ConvertKvtmlFolder(folder / "out", convert, last_folder);
  EXPECT_EQ(report.fiches,
            (std::vector<std::string>{folder / "out/_.fic", folder / "out/_.x.fic"}));
  FicheLines fiche;
  fiche.Load(file_system, folder / "out/_.fic", page);
  EXPECT_EQ(LinesOf(fiche), (Lines{u"Point", u"a", u"b"}));
}

// The sample fiches, in their folders: each comes back whole, a last term
// without translation gaining an empty one.
TEST(RoundTripSamplesTest, EverySampleFicheComesBack) {
  TempFolder folder;
  const auto back = RoundTrip(QUILLANE_SAMPLE_FICHES, folder / "out");
  std::vector<std::string> names;
  for (const auto& [name, lines] : back) {
    names.push_back(name);
    FicheLines original;
    PosixFileSystem file_system;
    original.Load(file_system,
                  std::string(QUILLANE_SAMPLE_FICHES) + "/" + name.substr(0, name.size() - 6) +
                      (name.starts_with("Voyage") ? ".FIC" : ".fic"),
                  CodePage::Windows1252());
    Lines expected = LinesOf(original);
    if (expected.size() % 2 == 0) expected.emplace_back();
    EXPECT_EQ(lines, expected) << name;
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"animaux.kvtml", "couleurs.kvtml", "Voyage.kvtml",
                                      "allemand/tiere.kvtml", "allemand/titre-seul.kvtml",
                                      "espagnol/casa.kvtml", "espagnol/verbos/impair.kvtml"}));
}

}  // namespace
}  // namespace quillane
