#include "fiche/code_page.h"

#include <gtest/gtest.h>
#include <unicode/uloc.h>

#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/utf.h"

namespace quillane {
namespace {

const CodePage& Cp1252() { return CodePage::Windows1252(); }

TEST(CodePage, EveryWindows1252ByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::u16string wide = Cp1252().FromAnsi(all);
  ASSERT_EQ(wide.size(), 256u);
  EXPECT_EQ(wide[0x80], u'€');
  EXPECT_EQ(wide[0x8D], u'\u008D');
  EXPECT_EQ(wide[0x9F], u'Ÿ');
  EXPECT_EQ(wide[0xE9], u'é');
  EXPECT_EQ(Cp1252().ToAnsi(wide), all);
}

TEST(CodePage, ToAnsiSubstitutes) {
  struct Case {
    std::u16string text;
    std::string ansi;
  } cases[] = {
      {u"café", "caf\xE9"},
      {u"ř č ě", "r c e"},  // the base letter of the decomposition
      {u"Ǻ", "A"},          // A with ring and acute: NFD starts with A
      {u"œ ž", "\x9C \x9E"},
      {u"ж", "?"},                // no decomposition
      {u"x\U0001F600y", "x?y"},   // a surrogate pair is one character
      {u"\xD800z\xDC00", "?z?"},  // lone surrogates
      {u"\u0081", "\x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp1252().ToAnsi(c.text), c.ansi);
}

// Text is composed to NFC before it enters the code page; a mark with no
// composed form keeps its substitute.
TEST(CodePage, DecomposedLettersAreComposedFirst) {
  struct Case {
    const char* page;
    std::u16string text;
    std::string ansi;
    std::string upper;
  } cases[] = {
      {"windows-1252", u"e\u0301te\u0301", "\xE9t\xE9", "\xC9T\xC9"},
      {"windows-1252", u"x\u0301 \u212B", "x? \xC5", "X? \xC5"},
      {"windows-1252", u"\U0001F600e\u0301", "?\xE9", "?\xC9"},
      {"windows-1250", u"r\u030C", "\xF8", "\xD8"},
      {"windows-932", u"\u30AB\u3099e\u0301",
       "\x83\x4B"
       "e",
       "\x83\x4B"
       "E"},  // ガ
  };
  for (const Case& c : cases) {
    const CodePage page = CodePage::Open(c.page);
    EXPECT_EQ(page.ToAnsi(c.text), c.ansi) << c.page;
    EXPECT_EQ(page.ToAnsiUpper(c.text), c.upper) << c.page;
  }
}

TEST(CodePage, UpperCaseKeepsLengthAndCodePage) {
  struct Case {
    std::u16string text;
    std::string upper;
  } cases[] = {
      {u"chat", "CHAT"},   {u"été", "\xC9T\xC9"}, {u"ÿ", "\x9F"},  // Ÿ is in windows-1252
      {u"ß", "\xDF"},                                              // SS would change the length
      {u"µ", "\xB5"},  // Greek capital mu is not in windows-1252
      {u"œš", "\x8C\x8A"}, {u"ř", "R"},           {u"1-?", "1-?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp1252().ToAnsiUpper(c.text), c.upper);
    std::string ansi = Cp1252().ToAnsi(c.text);
    Cp1252().UpperCase(ansi);
    EXPECT_EQ(ansi, c.upper);
  }
}

// Upper case is the language-neutral mapping of the code page, whatever locale
// ICU takes as its default (Turkish would map i to U+0130; C is en_US_POSIX).
TEST(CodePage, UpperCaseIgnoresTheLocalesLanguage) {
  struct Case {
    const char* page;
    std::u16string text;
    std::string upper;
  } cases[] = {
      {"windows-1252", u"paris istanbul i", "PARIS ISTANBUL I"},
      {"windows-1254", u"istanbul", "ISTANBUL"},
      {"windows-1254", u"ı", "I"},     // dotless i
      {"windows-1254", u"İ", "\xDD"},  // I with dot stays
      {"windows-1254", u"ş", "\xDE"},  // S with cedilla
  };
  const std::string saved = uloc_getDefault();
  for (const char* locale : {"tr_TR", "az_AZ", "en_US_POSIX", "C"}) {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(locale, &status);
    ASSERT_TRUE(U_SUCCESS(status)) << locale;
    for (const Case& c : cases) {
      const CodePage page = CodePage::Open(c.page);
      EXPECT_EQ(page.ToAnsiUpper(c.text), c.upper) << locale << " " << c.page;
      std::string ansi = page.ToAnsi(c.text);
      page.UpperCase(ansi);
      EXPECT_EQ(ansi, c.upper) << locale << " " << c.page;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  uloc_setDefault(saved.c_str(), &status);
}

TEST(CodePage, OtherSingleBytePages) {
  const CodePage central = CodePage::Open("windows-1250");
  EXPECT_FALSE(central.IsDoubleByte());
  EXPECT_EQ(central.ToAnsi(u"řč"), "\xF8\xE8");
  EXPECT_EQ(central.ToAnsiUpper(u"řč"), "\xD8\xC8");
  EXPECT_EQ(central.FromAnsi("\xF8"), u"ř");
  EXPECT_EQ(central.ToAnsi(u"Ã"), "A");
  const CodePage cyrillic = CodePage::Open("windows-1251");
  EXPECT_EQ(cyrillic.ToAnsiUpper(u"жé"),
            "\xC6"
            "E");
}

TEST(CodePage, DoubleBytePages) {
  const CodePage japanese = CodePage::Open("windows-932");
  ASSERT_TRUE(japanese.IsDoubleByte());
  const std::string ansi = japanese.ToAnsi(u"aｱ日本");
  EXPECT_EQ(ansi, "a\xB1\x93\xFA\x96\x7B");
  EXPECT_TRUE(japanese.IsLeadByte(0x93));
  EXPECT_FALSE(japanese.IsLeadByte('a'));
  EXPECT_FALSE(japanese.IsLeadByte(0xB1));
  EXPECT_EQ(japanese.FromAnsi(ansi), u"aｱ日本");
  EXPECT_EQ(japanese.FromAnsi("a\x93"), u"a\uFFFD");
  // The trail byte 7B is "{": upper case must not touch it, a full-width letter does change.
  EXPECT_EQ(japanese.ToAnsiUpper(u"本a"),
            "\x96\x7B"
            "A");
  EXPECT_EQ(japanese.ToAnsiUpper(u"ａ"), japanese.ToAnsi(u"Ａ"));
  for (const char* name : {"windows-936", "windows-949", "windows-950"}) {
    const CodePage page = CodePage::Open(name);
    EXPECT_TRUE(page.IsDoubleByte()) << name;
    EXPECT_EQ(page.FromAnsi(page.ToAnsi(u"abc")), u"abc") << name;
  }
}

TEST(CodePage, AppendUtf8FromAnsiGivesFromAnsiAsUtf8AcrossLongTexts) {
  // Longer than the pieces it works in; in the double-byte page the odd "a" in
  // front puts every piece boundary of an even size inside a pair, and the text
  // ends on a cut pair.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string single;
  while (single.size() < 300'000) single += all;
  std::string pairs = "a";
  while (pairs.size() < 300'000) pairs += "\x93\xFA";
  pairs += "\x93";
  const CodePage japanese = CodePage::Open("windows-932");
  for (const auto& [page, ansi] : {std::pair{Cp1252(), single}, std::pair{japanese, pairs}}) {
    std::string utf8 = "x";
    page.AppendUtf8FromAnsi(ansi, utf8);
    EXPECT_EQ(utf8, "x" + Utf16ToUtf8(page.FromAnsi(ansi))) << page.name();
  }
  EXPECT_EQ(Utf16ToUtf8(japanese.FromAnsi(pairs)).substr(0, 4), "a日");
}

TEST(CodePage, UnknownNameIsAnError) {
  EXPECT_THROW(CodePage::Open("no-such-page"), Error);
  EXPECT_THROW(CodePage::Open("UTF-8"), Error);
  EXPECT_THROW(CodePage::Open(""), Error);
}

TEST(CodePage, OnlyAnsiCodePagesAreTaken) {
  const struct Case {
    const char* name;
    CodePageKind kind;
  } cases[] = {
      {"windows-1250", CodePageKind::kAnsi},
      {"windows-1252", CodePageKind::kAnsi},
      {"windows-1258", CodePageKind::kAnsi},
      {"ISO-8859-1", CodePageKind::kAnsi},  // ICU's own Latin-1 type
      {"ISO-8859-2", CodePageKind::kAnsi},
      {"ISO-8859-15", CodePageKind::kAnsi},
      {"windows-932", CodePageKind::kAnsi},
      {"windows-936", CodePageKind::kAnsi},
      {"windows-949", CodePageKind::kAnsi},
      {"windows-950", CodePageKind::kAnsi},
      {"EUC-KR", CodePageKind::kAnsi},
      {"UTF-8", CodePageKind::kNotAnsi},
      {"UTF-16", CodePageKind::kNotAnsi},
      {"UTF-16BE", CodePageKind::kNotAnsi},
      {"UTF-16LE", CodePageKind::kNotAnsi},
      {"UTF-32", CodePageKind::kNotAnsi},
      {"UTF-7", CodePageKind::kNotAnsi},
      {"US-ASCII", CodePageKind::kNotAnsi},
      {"ibm-037", CodePageKind::kNotAnsi},  // EBCDIC
      {"ibm-1047", CodePageKind::kNotAnsi},
      {"ibm-1047,swaplfnl", CodePageKind::kNotAnsi},
      {"ibm-16684", CodePageKind::kNotAnsi},  // double-byte EBCDIC
      {"EUC-JP", CodePageKind::kNotAnsi},     // characters of 3 bytes
      {"GB18030", CodePageKind::kNotAnsi},
      {"ISO-2022-JP", CodePageKind::kNotAnsi},  // stateful
      {"no-such-page", CodePageKind::kUnknown},
      {"", CodePageKind::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodePage::Classify(c.name), c.kind) << c.name;
    if (c.kind == CodePageKind::kAnsi) {
      EXPECT_EQ(CodePage::Open(c.name).name(), c.name);
    } else {
      EXPECT_THROW(CodePage::Open(c.name), Error) << c.name;
    }
  }
  // A NUL would cut the name short, to one that ICU knows.
  EXPECT_EQ(CodePage::Classify(std::string_view("windows-1252\0x", 14)), CodePageKind::kUnknown);
}

}  // namespace
}  // namespace quillane
