#include "platform/utf.h"

#include <gtest/gtest.h>
#include <unicode/ustring.h>

#include <random>
#include <string>

namespace quillane {
namespace {

// UTF-8 of `text` by ICU, lone surrogates as U+FFFD, with the characters a
// printed line shows as "?" replaced when `printable`.
std::string IcuUtf8(std::u16string text, bool printable) {
  if (printable) {
    for (char16_t& c : text) {
      if (IsShownAsQuestionMark(c)) c = u'?';
    }
  }
  std::string out(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  EXPECT_TRUE(U_SUCCESS(status));
  out.resize(static_cast<size_t>(length));
  return out;
}

// Texts mostly of printable ASCII, as lines are, broken by every kind of unit:
// the bounds of printable ASCII, controls, DEL, accents, CJK, pairs and lone
// surrogates, line separators; at every start and length around the runs of
// ASCII taken at once.
TEST(Utf, Utf8OfUtf16IsIcusWithPrintableFormToo) {
  const char16_t others[] = {0x1F,   0x20,   0x7E,   0x7F,   0x80,   0x9F,   0xA0,   u'\t',
                             u'\n',  0xE9,   0x7FF,  0x800,  0x4E00, 0xD83D, 0xDE00, 0xDC00,
                             0x2028, 0x2029, 0xFFFD, 0xFFFF, 0x00,   u'~',   u' '};
  std::mt19937 random(17);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text;
    const int length = static_cast<int>(random() % 40);
    for (int k = 0; k < length; ++k) {
      text += random() % 4 != 0 ? static_cast<char16_t>(0x20 + random() % 0x5F)
                                : others[random() % std::size(others)];
    }
    for (bool printable : {false, true}) {
      // Each part is converted alone: a pair cut in two is two lone surrogates.
      const std::u16string parts[] = {text.substr(0, length / 3), text.substr(length / 3)};
      std::string out = "x";
      if (printable) {
        const std::u16string_view views[] = {parts[0], parts[1]};
        AppendPrintableUtf8(views, out);
      } else {
        AppendUtf8(parts[0], out);
        AppendUtf8(parts[1], out);
      }
      EXPECT_EQ(out, "x" + IcuUtf8(parts[0], printable) + IcuUtf8(parts[1], printable)) << round;
    }
  }
}

TEST(Utf, ShownNameCutsAfterTwoHundredCharactersNeverInsideOne) {
  struct Case {
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"", ""},
      {std::string(200, 'x'), std::string(200, 'x')},
      {std::string(201, 'x'), std::string(200, 'x') + "…"},
      {std::string(10000, 'x'), std::string(200, 'x') + "…"},
      {[] {
         std::string e;
         for (int i = 0; i < 300; ++i) e += "é";
         return e;
       }(),
       [] {
         std::string e;
         for (int i = 0; i < 200; ++i) e += "é";
         return e + "…";
       }()},
      {std::string(199, 'x') + "\xFF\xFF", std::string(199, 'x') + "\uFFFD…"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownName(c.bytes), c.shown) << c.bytes.size();
}

}  // namespace
}  // namespace quillane
