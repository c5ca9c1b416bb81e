// What users' real texts give through the built `quillane`: nothing silently
// lost or mismatched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testing/fiche_bytes.h"
#include "testing/run_quillane.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";

std::string Header(const std::string& word) {
  return "Résultats de la recherche sur / Results for: " + word + ".\n";
}
std::string Count(int results, int terms) {
  const std::string r = std::to_string(results), t = std::to_string(terms);
  return r + " résultats (sur " + t + " termes) / " + r + " results (over " + t + " terms):\n";
}

// A UTF-8 fiche holding an emoji, and one holding a lead byte without its
// continuation: every other entry is found and counted, and exported.
TEST(RealText, Utf8FichesWithAnEmojiOrABadByteAreSearchedAndExported) {
  TempFolder tree;
  tree.Write("emoji.fic", std::string(kUtf8Mark) +
                              "Voc\r\nchat\r\ncat\r\nsmile \xF0\x9F\x98\x80\r\nsourire\r\n");
  tree.Write("latin1.fic",
             std::string(kUtf8Mark) + "Voc\r\ncaf\xE9 x\r\ncoffee\r\nchat\r\ncat\r\n");
  const QuillaneRun search = RunQuillane({"search", "chat", tree.path()});
  EXPECT_EQ(search.status, 0);
  EXPECT_EQ(search.out, Header("chat") + "chat : cat (Voc·" + tree / "emoji.fic" + "¸)\n" +
                            "chat : cat (Voc·" + tree / "latin1.fic" + "¸)\n" + Count(2, 4));
  const QuillaneRun smile = RunQuillane({"search", "sourire", tree.path()});
  EXPECT_EQ(smile.out, Header("sourire") + "sourire : smile ? (Voc·" + tree / "emoji.fic" + "¸)\n" +
                           Count(1, 4));

  TempFolder out;
  const QuillaneRun run = RunQuillane({"export", "tsv", tree.path(), out / "tsv"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string emoji = out.Read("tsv/emoji.tsv"), latin1 = out.Read("tsv/latin1.tsv");
  EXPECT_NE(emoji.find("\nchat\tcat\n"), std::string::npos) << emoji;
  EXPECT_NE(emoji.find("\nsmile \xF0\x9F\x98\x80\tsourire\n"), std::string::npos) << emoji;
  EXPECT_NE(latin1.find("\ncaf\xEF\xBF\xBD x\tcoffee\n"), std::string::npos) << latin1;
  EXPECT_NE(latin1.find("\nchat\tcat\n"), std::string::npos) << latin1;
}

// Letter case is the same under every locale's language.
TEST(RealText, LetterCaseIsIgnoredAlikeUnderEveryLocale) {
  TempFolder tree;
  tree.Write("villes.fic", FicheBytes({u"Villes", u"PARIS", u"capitale", u"istanbul", u"Bosphore",
                                       u"Île", u"island"}));
  struct Case {
    const char* word;
    std::string found;  // the results, in order
  } cases[] = {
      {"paris", "PARIS : capitale"},
      {"ISTANBUL", "istanbul : Bosphore"},
      {"I", "capitale : PARIS\nisland : Île\nistanbul : Bosphore\nPARIS : capitale"},
  };
  for (const Case& c : cases) {
    std::string expected = Header(c.word);
    size_t lines = 0;
    for (size_t at = 0; at < c.found.size(); ++lines) {
      const size_t end = std::min(c.found.find('\n', at), c.found.size());
      expected += c.found.substr(at, end - at) + " (Villes·" + tree / "villes.fic" + "¸)\n";
      at = end + 1;
    }
    expected += Count(static_cast<int>(lines), 3);
    for (const char* locale : {"C.UTF-8", "tr_TR.UTF-8", "az_AZ.UTF-8", "C"}) {
      const QuillaneRun run = RunQuillane({"search", c.word, tree.path()}, {}, locale);
      EXPECT_EQ(run.out, expected) << c.word << " under " << locale;
    }
  }
}

// A decomposed accent (e + U+0301) in a line and in a folder name is the letter.
TEST(RealText, DecomposedAccentsAreTheirLetters) {
  TempFolder tree;
  const std::string fiche = tree.Write("e\xCC\x81te\xCC\x81/f.fic",
                                       FicheBytes({u"Saisons", u"e\u0301te\u0301", u"sommar"}));
  const QuillaneRun run = RunQuillane({"search", "été", tree.path()});
  EXPECT_EQ(run.out,
            Header("été") + "été : sommar (Saisons·" + tree / "été/f.fic¸)\n" + Count(1, 1));
  const QuillaneRun e = RunQuillane({"search", "e", tree.path()});
  EXPECT_EQ(e.out, Header("e") + Count(0, 1));
}

// KVTML 2 files in their declared encodings convert with their entries; an
// encoding that no converter knows stops the run, naming the file.
TEST(RealText, Kvtml2InEveryDeclaredEncoding) {
  auto kvtml = [](const std::string& encoding, const std::string& title, const std::string& term) {
    return "<?xml version=\"1.0\" encoding=\"" + encoding +
           "\"?>\n<kvtml version=\"2.0\"><information><title>" + title +
           "</title></information><entries><entry><translation id=\"0\"><text>" + term +
           "</text></translation><translation id=\"1\"><text>x</text></translation></entry>"
           "</entries></kvtml>\n";
  };
  TempFolder folder;
  folder.Write("a.kvtml", kvtml("utf8", "\xC3\x89t\xC3\xA9", "caf\xC3\xA9"));
  folder.Write("b.kvtml", kvtml("UTF8", "Voc", "caf\xE9"));  // mislabelled Latin-1
  folder.Write("c.kvtml", kvtml("Shift_JIS", "\x93\xFA\x96\x7B\x8C\xEA", "\x93\xFA\x96\x7B"));
  const QuillaneRun run = RunQuillane({"convert", folder.path()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder.Read("a.fic"), FicheBytes({u"Été", u"café", u"x"}));
  EXPECT_EQ(folder.Read("b.fic"), FicheBytes({u"Voc", u"café", u"x"}));
  EXPECT_EQ(folder.Read("c.fic"), FicheBytes({u"日本語", u"??", u"x"}));

  TempFolder unknown;
  const std::string path = unknown.Write("voc.kvtml", kvtml("x-no-such-code", "Voc", "chat"));
  const QuillaneRun failed = RunQuillane({"convert", unknown.path()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("Fichier KVTML illisible / Unreadable KVTML file: " + path),
            std::string::npos)
      << failed.err;
  EXPECT_EQ(failed.out, "");
  EXPECT_FALSE(std::filesystem::exists(unknown / "voc.fic"));
}

// A KVTML 2 file never becomes an empty fiche without a word: the byte order
// mark or the first bytes decide its encoding, and a declaration that cannot be
// trusted stops the run, naming the file and the cause.
TEST(RealText, Kvtml2DeclarationsEitherConvertOrStopTheRun) {
  auto fixture = [](const std::string& name) {
    std::ifstream in(std::string(KVTML2_FIXTURES) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  struct Converted {
    const char* fixture;
    std::vector<std::u16string> fiche;
  };
  for (const Converted& c : {
           Converted{"powershell_utf16le.kvtml",
                     {u"Ελληνικά", u"la mer", u"the sea", u"l'été", u"summer"}},
           Converted{"ebcdic_037.kvtml", {u"Café", u"l'été", u"summer", u"¿qué?", u"what?"}},
           Converted{"ebcdic_nl.kvtml", {u"Año", u"a & b", u"a et b", u"niño", u"enfant"}},
       }) {
    TempFolder folder;
    folder.Write("voc.kvtml", fixture(c.fixture));
    const QuillaneRun run = RunQuillane({"convert", folder.path()});
    EXPECT_EQ(run.status, 0) << c.fixture << ": " << run.err;
    EXPECT_EQ(folder.Read("voc.fic"), FicheBytes(c.fiche)) << c.fixture;
  }

  const std::string not_well_formed = "XML declaration not well-formed";
  auto mismatch = [](const std::string& name) {
    return "encoding \"" + name + "\" does not match the 8-bit bytes";
  };
  const std::string long_name(10'000, 'x');
  struct Stopped {
    std::string declaration;
    std::string cause;
  };
  for (const Stopped& c : {
           Stopped{"<?xml version=\"1.0\" encoding=\"\"?>", not_well_formed},
           Stopped{"<?xml version=\"1.0\" encoding=\"utf 8\"?>", not_well_formed},
           Stopped{"<?xml version=\"1.0\" encoding=\"é\"?>", not_well_formed},
           Stopped{"<?xml version=\"1.0\" encoding=\"UTF-8?>", not_well_formed},
           Stopped{"<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?>",
                   not_well_formed},
           Stopped{"<?xml version=\"1.0\" encoding=\"UTF-8\x01\"?>", not_well_formed},
           Stopped{"\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                   "XML or text declaration not at start of entity"},
           Stopped{"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", mismatch("UTF-16")},
           Stopped{"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>", mismatch("UTF-16LE")},
           Stopped{"<?xml version=\"1.0\" encoding=\"UTF-32\"?>", mismatch("UTF-32")},
           Stopped{"<?xml version=\"1.0\" encoding=\"UTF-32BE\"?>", mismatch("UTF-32BE")},
           Stopped{"<?xml version=\"1.0\" encoding=\"UCS-4\"?>", mismatch("UCS-4")},
           Stopped{"<?xml version=\"1.0\" encoding=\"BOCU-1\"?>", mismatch("BOCU-1")},
           Stopped{"<?xml version=\"1.0\" encoding=\"IMAP-mailbox-name\"?>",
                   mismatch("IMAP-mailbox-name")},
           Stopped{"<?xml version=\"1.0\" encoding=\"" + long_name + "\"?>",
                   "unknown encoding \"" + long_name.substr(0, 200) + "…\""},
       }) {
    TempFolder folder;
    const std::string path = folder.Write(
        "voc.kvtml", c.declaration +
                         "\n<kvtml version=\"2.0\"><information><title>Voc</title>"
                         "</information><entries><entry><translation id=\"0\">"
                         "<text>chat</text></translation></entry></entries></kvtml>\n");
    const QuillaneRun run = RunQuillane({"convert", folder.path()});
    const std::string shown = c.declaration.substr(0, 80);
    EXPECT_EQ(run.status, 1) << shown;
    EXPECT_EQ(run.err, "Fichier KVTML illisible / Unreadable KVTML file: " + path +
                           " (line 1: " + c.cause + ")\n")
        << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_FALSE(std::filesystem::exists(folder / "voc.fic")) << shown;
  }
}

}  // namespace
}  // namespace quillane
