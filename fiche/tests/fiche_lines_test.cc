#include "fiche/fiche_lines.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "platform/error.h"
#include "platform/fake_file_system.h"
#include "platform/posix_file_system.h"
#include "testing/error_of.h"
#include "testing/resource_limits.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

std::vector<std::u16string> Lines(const FicheLines& fiche) {
  std::vector<std::u16string> lines;
  for (size_t i = 0; i < fiche.Count(); ++i) lines.emplace_back(fiche.Line(i));
  return lines;
}

std::vector<std::u16string> Decode(std::string_view bytes,
                                   const CodePage& page = CodePage::Windows1252()) {
  FicheLines fiche;
  fiche.Decode(bytes, page);
  return Lines(fiche);
}

std::string Utf16Le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  return bytes;
}

std::string Utf16Be(std::u16string_view text) {
  std::string bytes = "\xFE\xFF";
  for (char16_t c : text) {
    bytes += static_cast<char>(c >> 8);
    bytes += static_cast<char>(c & 0xFF);
  }
  return bytes;
}

using L = std::vector<std::u16string>;
using namespace std::literals;

TEST(FicheLinesDecode, LineEndsSplitAsWritten) {
  struct Case {
    std::u16string text;
    L lines;
  } cases[] = {
      {u"", {}},
      {u"a", {u"a"}},
      {u"a\r\n", {u"a"}},
      {u"a\r\n\r\n", {u"a", u""}},
      {u"\r\n", {u""}},
      {u"a\rb\nc\r\nd", {u"a", u"b", u"c", u"d"}},
      {u"a\n\rb", {u"a", u"", u"b"}},
      {u"a\r\r\nb\r", {u"a", u"", u"b"}},
      {u"0123456\r\n89abcde\r\r\n\n\u2028xyz0123456789",
       {u"0123456", u"89abcde", u"", u"", u"", u"xyz0123456789"}},
      {u"a\u2028b", {u"a", u"b"}},
      {u"a\n\n", {u"a", u""}},
      {u" \tx \t\r\n", {u" \tx \t"}},
      {std::u16string(u"a\0b", 3), {std::u16string(u"a\0b", 3)}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(Utf16Le(c.text)), c.lines) << "UTF-16LE case " << c.lines.size();
    EXPECT_EQ(Decode(Utf16Be(c.text)), c.lines) << "UTF-16BE case " << c.lines.size();
  }
}

TEST(FicheLinesDecode, EncodingFromTheFirstBytes) {
  EXPECT_EQ(Decode(""), L{});
  EXPECT_EQ(Decode("\xFF\xFE"), L{});
  EXPECT_EQ(Decode("\xFE\xFF"), L{});
  EXPECT_EQ(Decode("\xEF\xBB\xBF"), L{});
  EXPECT_EQ(Decode("A"), L{u"A"});
  EXPECT_EQ(Decode("\xE9"), L{u"é"});
  EXPECT_EQ(Decode("\xFF"), L{u"ÿ"});
  EXPECT_EQ(Decode("\xEF\xBB"), L{u"ï»"});  // too short for a byte order mark: ANSI
  EXPECT_EQ(Decode("\xFF\xFE"
                   "a\0b"sv),
            L{u"a"});  // odd last byte dropped
  EXPECT_EQ(Decode("\xFE\xFF\0a\0"sv), L{u"a"});
  EXPECT_EQ(Decode("\xEF\xBB\xBF"
                   "caf\xC3\xA9\r\n\xE2\x82\xAC"),
            (L{u"café", u"€"}));
  EXPECT_EQ(Decode("t\x81\x8D\x8F\x90\x9D"), L{u"t\u0081\u008D\u008F\u0090\u009D"});
}

TEST(FicheLinesDecode, Utf8BeyondTheStatedRule) {
  // A character beyond U+FFFF becomes its surrogate pair; each maximal
  // ill-formed subpart becomes one U+FFFD, and the rest of the text loads.
  struct Case {
    std::string_view utf8;  // after the byte order mark
    L lines;
  } cases[] = {
      {"a\r\n\xF0\x9F\x98\x80", {u"a", u"\U0001F600"}},
      {"\xF0\x9D\x84\x9E clef", {u"\U0001D11E clef"}},
      {"\xF4\x8F\xBF\xBF", {u"\U0010FFFF"}},
      {"caf\xE9 x\r\nb", {u"caf\uFFFD x", u"b"}},  // Latin-1 after a UTF-8 mark
      {"a\r\nb\xC3", {u"a", u"b\uFFFD"}},
      {"a\xE2\x82", {u"a\uFFFD"}},  // a cut sequence is one subpart
      {"a\xC3z", {u"a\uFFFDz"}},
      {"a\x80"
       "b",
       {u"a\uFFFDb"}},
      {"\xC0\x80\xFF", {u"\uFFFD\uFFFD\uFFFD"}},  // C0 never starts a sequence
      {"\xED\xA0\x80", {u"\uFFFD\uFFFD\uFFFD"}},  // a surrogate's form
      {"\xE0\x80\x80", {u"\uFFFD\uFFFD\uFFFD"}},  // over-long
      {"\xF0\x80\x80\x80", {u"\uFFFD\uFFFD\uFFFD\uFFFD"}},
      {"\xF4\x90\x80\x80", {u"\uFFFD\uFFFD\uFFFD\uFFFD"}},  // beyond U+10FFFF
      {"\xF0\x9F\x98"
       "a",
       {u"\uFFFD"
        "a"}},
      {"\xF8\x88\x80\x80\x80", {u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode("\xEF\xBB\xBF" + std::string(c.utf8)), c.lines) << c.utf8;
  }
}

// Random bytes after the mark decode as ICU's u_strFromUTF8WithSub with U+FFFD.
TEST(FicheLinesDecode, Utf8AsIcuDecodesIt) {
  const unsigned char pieces[] = {'a',  '\n', 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                  0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
  uint32_t seed = 2026;
  for (int round = 0; round < 2000; ++round) {
    std::string utf8;
    for (int i = 0; i < round % 23; ++i) {
      seed = seed * 1103515245 + 12345;
      utf8 += static_cast<char>(pieces[(seed >> 16) % std::size(pieces)]);
    }
    std::u16string expected(utf8.size() + 1, u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(expected.data(), static_cast<int32_t>(expected.size()), &length,
                         utf8.data(), static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    expected.resize(static_cast<size_t>(length));
    FicheLines fiche;
    fiche.Decode("\xEF\xBB\xBF" + utf8, CodePage::Windows1252());
    EXPECT_EQ(fiche.Text(), expected) << "round " << round;
  }
}

TEST(FicheLinesDecode, LoneSurrogatesAndBinaryJunkLoad) {
  std::string junk;
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) & 0xFF);
  for (std::string_view prefix : {""sv, "\xFF\xFE"sv, "\xFE\xFF"sv, "\xEF\xBB\xBF"sv}) {
    FicheLines fiche;
    fiche.Decode(std::string(prefix) + junk, CodePage::Windows1252());
    for (size_t i = 0; i < fiche.Count(); ++i) {
      EXPECT_EQ(fiche.Line(i).find_first_of(u"\r\n\u2028"), std::u16string_view::npos);
    }
  }
  EXPECT_EQ(Decode(Utf16Le(u"\xD800x\xDC00")), L{u"\xD800x\xDC00"});
}

// Long lines first, then many short ones: the index outgrows the room it took
// at first, and the lines left are counted from wherever that happens.
TEST(FicheLinesDecode, ManyShortLinesAfterLongOnes) {
  struct Case {
    std::u16string end;  // repeated after the long lines
    size_t ends_each;    // line ends it makes
  } cases[] = {{u"\r\n", 1},     {u"\n", 1},     {u"\r", 1},   {u"\u2028", 1},
               {u"\n\u2028", 2}, {u"\r\r\n", 2}, {u"a\r\n", 1}};
  for (const Case& c : cases) {
    std::u16string text = std::u16string(100, u'x') + u"\r\n" + std::u16string(100, u'y') + u"\r\n";
    for (int i = 0; i < 3000; ++i) text += c.end;
    L expected = {std::u16string(100, u'x'), std::u16string(100, u'y')};
    expected.resize(2 + 3000 * c.ends_each, c.end.starts_with(u"a") ? u"a" : u"");
    EXPECT_TRUE(Decode(Utf16Le(text)) == expected) << "ending " << c.end.size() << " units";
  }
}

// Line ends anywhere, across the blocks that the scan takes at once, split as
// the rule says: checked against a plain split of random texts.
TEST(FicheLinesDecode, RandomLineEndsSplitAsTheRuleSays) {
  const char16_t units[] = {u'a', u'\r', u'\n', u'\u2028', u'\u0D0A', u'\u0A0D'};
  uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    std::u16string text;
    const size_t size = round * 7 % 300;
    for (size_t i = 0; i < size; ++i) {
      seed = seed * 1103515245 + 12345;
      text += units[(seed >> 16) % (round % 2 ? 4 : std::size(units))];
    }
    L expected;
    std::u16string line;
    for (size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c != u'\r' && c != u'\n' && c != u'\u2028') {
        line += c;
        continue;
      }
      expected.push_back(line);
      line.clear();
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    }
    if (!line.empty()) expected.push_back(line);
    EXPECT_EQ(Decode(Utf16Le(text)), expected) << "round " << round;
  }
}

TEST(FicheLinesRead, ReadsEachEncodingAndReusesItsBuffers) {
  TempFolder folder;
  const std::string big_utf16 = Utf16Le(u"T\r\n" + std::u16string(3 << 20, u'é') + u"\r\nz");
  const std::string files[] = {
      big_utf16,
      Utf16Be(u"T\r\na\nb"),
      "\xEF\xBB\xBF"
      "caf\xC3\xA9\r\n\xE2\x82\xAC",
      "T\r\n\xE9t\xE9",
      Utf16Le(u"T\r\na\u2028b"),
      "\xFF\xFE"
      "a\0b"s,
      "",
      big_utf16,
      std::string(1 << 20, '\n'),
  };
  PosixFileSystem file_system;
  const auto open = file_system.OpenFolder(folder.path());
  FicheLines fiche;
  for (size_t i = 0; i < std::size(files); ++i) {
    const std::string name = std::to_string(i) + ".fic";
    folder.Write(name, files[i]);
    ASSERT_EQ(fiche.Read(file_system, *open, name, CodePage::Windows1252()), ReadFailure::kNone);
    FicheLines decoded;
    decoded.Decode(files[i], CodePage::Windows1252());
    ASSERT_EQ(fiche.Count(), decoded.Count()) << "file " << i;
    size_t same = 0;
    for (size_t j = 0; j < fiche.Count(); ++j) same += fiche.Line(j) == decoded.Line(j);
    EXPECT_EQ(same, fiche.Count()) << "file " << i;
  }
  EXPECT_EQ(fiche.Read(file_system, *open, "missing.fic", CodePage::Windows1252()),
            ReadFailure::kMissing);
  EXPECT_EQ(fiche.Count(), 0u);
}

TEST(FicheLines, LineAndReplacePastTheEndAreQuiet) {
  FicheLines fiche;
  EXPECT_EQ(fiche.Count(), 0u);
  EXPECT_EQ(fiche.Line(0), u"");
  fiche.Append(u"title=\"Voc\" x");
  fiche.Replace(0, fiche.Line(0).substr(7, 3));
  EXPECT_EQ(fiche.Count(), 1u);
  EXPECT_EQ(fiche.Line(0), u"Voc");
  fiche.Replace(5, u"ignored");
  fiche.Append(u"");
  EXPECT_EQ(Lines(fiche), (L{u"Voc", u""}));
  EXPECT_EQ(fiche.Line(2), u"");
  fiche.Clear();
  EXPECT_EQ(fiche.Count(), 0u);
}

// Lines changed or added after a load keep every other line, and the text
// holds each line where LineStart says.
TEST(FicheLines, ReplaceAndAppendAfterALoadKeepTheOtherLines) {
  struct Case {
    const char* name;
    std::function<void(FicheLines&)> change;
    L lines;
  } cases[] = {
      {"longer middle line",
       [](FicheLines& f) { f.Replace(2, u"longer line"); },
       {u"T", u"a", u"longer line", u"", u"c"}},
      {"emptied first line",
       [](FicheLines& f) { f.Replace(0, u""); },
       {u"", u"a", u"bb", u"", u"c"}},
      {"last line from its own text",
       [](FicheLines& f) { f.Replace(4, f.Line(2).substr(1)); },
       {u"T", u"a", u"bb", u"", u"b"}},
      {"appended twice",
       [](FicheLines& f) { f.Append(u"d"), f.Append(f.Line(2)); },
       {u"T", u"a", u"bb", u"", u"c", u"d", u"bb"}},
  };
  for (const Case& c : cases) {
    for (std::u16string_view end : {u"", u"\r\n"}) {
      FicheLines fiche;
      fiche.Decode(Utf16Le(u"T\r\na\nbb\r\r\nc" + std::u16string(end)), CodePage::Windows1252());
      c.change(fiche);
      EXPECT_EQ(Lines(fiche), c.lines) << c.name;
      for (size_t i = 0; i < fiche.Count(); ++i) {
        EXPECT_EQ(fiche.Text().substr(fiche.LineStart(i), fiche.Line(i).size()), fiche.Line(i))
            << c.name << " line " << i;
      }
    }
  }
}

// A fiche is read only when three times its size fits in the memory left: the
// bytes alone would fit here, but bytes, text and index would not.
TEST(FicheLinesFile, FileThatWouldNotFitThreeTimesIsNotOpened) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "AddressSanitizer maps past any address limit";
  TempFolder folder;
  const std::string path = folder.Write("big.fic", "");
  std::filesystem::resize_file(path, 100 << 20);  // sparse
  FicheLines fiche;
  fiche.Append(u"kept");
  PosixFileSystem file_system;
  AddressSpaceLimit limit(256 << 20);
  EXPECT_EQ(ErrorOf([&] { fiche.Load(file_system, path, CodePage::Windows1252()); }),
            "Impossible d'ouvrir le fichier " + path);
  EXPECT_EQ(Lines(fiche), L{u"kept"});
}

// The bytes and the text (three times the size) are asked for before the
// read, the line index (8 bytes a line) once the line ends are known: a file
// of short lines needs room for its index too, and is refused, the list then
// empty, when it does not have it; decoding bytes in hand asks the same.
TEST(FicheLinesFile, TheLineIndexIsAskedForAtItsTrueSize) {
  FakeFileSystem file_system;
  const std::string long_line(100, 'x'), empty_lines(100, '\n');
  file_system.AddFile("/f/long.fic", long_line);
  file_system.AddFile("/f/short.fic", empty_lines);
  const std::unique_ptr<Folder> folder = file_system.OpenFolder("/f");
  struct Case {
    uint64_t room;
    bool long_read, short_read;
  };
  for (const Case c : {Case{299, false, false}, Case{300, true, false}, Case{807, true, false},
                       Case{808, true, true}}) {
    file_system.SetMemoryRoom(c.room);
    FicheLines fiche;
    EXPECT_EQ(fiche.Read(file_system, *folder, "long.fic", CodePage::Windows1252()),
              c.long_read ? ReadFailure::kNone : ReadFailure::kTooLarge)
        << c.room;
    EXPECT_EQ(fiche.Count(), c.long_read ? 1u : 0u) << c.room;
    EXPECT_EQ(fiche.Read(file_system, *folder, "short.fic", CodePage::Windows1252()),
              c.short_read ? ReadFailure::kNone : ReadFailure::kTooLarge)
        << c.room;
    EXPECT_EQ(fiche.Count(), c.short_read ? 100u : 0u) << c.room;
    FicheLines decoded;
    bool decoded_whole = true;
    try {
      decoded.Decode(empty_lines, CodePage::Windows1252(), &file_system.Memory());
    } catch (const std::bad_alloc&) {
      decoded_whole = false;
    }
    EXPECT_EQ(decoded_whole, c.room >= 808) << c.room;  // the text alone fits in 200
  }
}

TEST(FicheLinesFile, BytesAreTheSavedForm) {
  FicheLines fiche;
  EXPECT_EQ(fiche.Bytes(), "\xFF\xFE");
  fiche.Append(u"T");
  fiche.Append(u"a");
  fiche.Append(u"b");
  EXPECT_EQ(fiche.Bytes(), std::string("\xFF\xFE"
                                       "T\0\r\0\n\0"
                                       "a\0\r\0\n\0"
                                       "b\0\r\0\n\0",
                                       20));
}

TEST(FicheLinesFile, SavedBytesLoadAsTheSameLines) {
  TempFolder folder;
  const L lines = {u"Titre é", u"", u"\U0001F600 \xD800", std::u16string(u"\0x", 2), u"  fin "};
  FicheLines fiche;
  for (const auto& line : lines) fiche.Append(line);
  folder.Write("f.fic", fiche.Bytes());
  FicheLines loaded;
  PosixFileSystem file_system;
  loaded.Load(file_system, folder / "f.fic", CodePage::Windows1252());
  EXPECT_EQ(Lines(loaded), lines);
}

TEST(FicheLinesFile, FailuresNameThePathAndKeepTheList) {
  FakeFileSystem file_system;
  file_system.AddFolder("/f/dir.fic");
  file_system.AddUnreadableFile("/f/locked.fic");
  file_system.AddFile("/f/big.fic", std::string(100, 'x'));
  file_system.SetMemoryRoom(299);  // three times the size is needed
  FicheLines fiche;
  fiche.Append(u"kept");
  for (const std::string path : {"/f/missing.fic", "/f/dir.fic", "/f/locked.fic", "/f/big.fic"}) {
    EXPECT_EQ(ErrorOf([&] { fiche.Load(file_system, path, CodePage::Windows1252()); }),
              "Impossible d'ouvrir le fichier " + path);
    EXPECT_EQ(Lines(fiche), L{u"kept"});
  }
  file_system.SetMemoryRoom(300);
  fiche.Load(file_system, "/f/big.fic", CodePage::Windows1252());
  EXPECT_EQ(Lines(fiche), L{std::u16string(100, u'x')});
}

}  // namespace
}  // namespace quillane
