#include "fiche/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace quillane {
namespace {

using namespace std::literals;

TEST(Encoding, ConverterNamesResolveAliases) {
  EXPECT_EQ(ConverterName("UTF-8"), "UTF-8");
  EXPECT_EQ(ConverterName("utf8"), "UTF-8");
  EXPECT_EQ(ConverterName("UTF8"), "UTF-8");
  EXPECT_EQ(ConverterName("Shift_JIS"), ConverterName("shift_jis"));
  EXPECT_NE(ConverterName("Shift_JIS"), "");
  EXPECT_EQ(ConverterName("ASCII"), ConverterName("US-ASCII"));
  const std::string long_name = "UTF-8" + std::string(100'000, '-');  // ICU's limit is 60
  for (std::string_view unknown :
       {""sv, "x-no-such-code"sv, "UTF-8\0x"sv, std::string_view(long_name)}) {
    EXPECT_EQ(ConverterName(unknown), "") << unknown.substr(0, 20);
  }
}

TEST(Encoding, TranscodesToUtf8WithOneReplacementForEachBadSequence) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::string utf8;
  } cases[] = {
      {"Shift_JIS", "\x93\xFA\x96\x7B a", "日本 a"},
      {"Shift_JIS", "a\x93", "a\uFFFD"},  // a lead byte cut by the end
      {"ASCII", "ab\x80", "ab\uFFFD"},
      {"UTF-32LE", "<\0\0\0\x00\xF6\x01\0"sv, "<\U0001F600"},
      {"UTF-32BE", "\0\0\xD8\0\0\0\0x"sv, "\uFFFDx"},  // a surrogate code point
      {"EUC-JP", "\xC6\xFC\xCB\xDC", "日本"},
      {"ISO-2022-JP", "\x1B$BF|K\\\x1B(B", "日本"},
  };
  for (const Case& c : cases) {
    std::string out = "kept:";
    AppendUtf8FromEncoding(c.bytes, c.name, out);
    EXPECT_EQ(out, "kept:" + c.utf8) << c.name;
  }
}

// Characters beyond U+FFFF across the pieces in which the text is converted.
TEST(Encoding, LongTextsKeepEveryPair) {
  std::string utf32, expected;
  for (int i = 0; i < 100'000; ++i) {
    utf32 += i % 3 == 0 ? "a\0\0\0"s : "\x00\xF6\x01\0"s;
    expected += i % 3 == 0 ? "a" : "\U0001F600";
  }
  std::string out;
  AppendUtf8FromEncoding(utf32, "UTF-32LE", out);
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace quillane
