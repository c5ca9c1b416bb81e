#include "platform/keyed_hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quillane {
namespace {

// The test vectors of SipHash-2-4's authors: key 00 01 .. 0f, message 00 01 ..
// of each length.
using SipHash24 = SipHash<2, 4>;

TEST(KeyedHashTest, GivesTheReferenceVectorsWhateverThePieces) {
  const HashKey key{0x0706050403020100u, 0x0F0E0D0C0B0A0908u};
  const struct {
    size_t length;
    uint64_t hash;
  } kCases[] = {{0, 0x726FDB47DD0E0E31u}, {1, 0x74F839C593DC67FDu},  {7, 0xAB0200F58B01D137u},
                {8, 0x93F5F5799A932462u}, {15, 0xA129CA6149BE45E5u}, {63, 0x958A324CEB064572u}};
  for (const auto& c : kCases) {
    std::vector<unsigned char> message(c.length);
    for (size_t i = 0; i < c.length; ++i) message[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(SipHash24(key).Add(message.data(), c.length).Finish(), c.hash) << c.length;
    // Cut at every pair of places: pieces that cross words, empty pieces.
    for (size_t a = 0; a <= c.length; ++a) {
      for (size_t b = a; b <= c.length; ++b) {
        SipHash24 pieces(key);
        pieces.Add(message.data(), a).Add(message.data() + a, b - a);
        pieces.Add(message.data() + b, c.length - b);
        ASSERT_EQ(pieces.Finish(), c.hash) << c.length << " cut at " << a << ", " << b;
      }
    }
  }
}

TEST(KeyedHashTest, EqualTextsHashEqualAndPairsAreUnambiguous) {
  EXPECT_EQ(HashText(u"maison"), HashText(std::u16string(u"maison")));
  EXPECT_NE(HashText(u"maison"), HashText(u"maisoN"));
  EXPECT_EQ(HashTexts(u"ab", u"c"), HashTexts(u"ab", u"c"));
  EXPECT_NE(HashTexts(u"ab", u"c"), HashTexts(u"a", u"bc"));
  EXPECT_NE(HashTexts(u"", u"abc"), HashTexts(u"abc", u""));
  EXPECT_NE(HashText(u""), HashText(std::u16string(1, u'\0')));
}

std::string HashInNewProcess(const std::string& text) {
  FILE* out = popen((std::string(PRINT_TEXT_HASH) + " '" + text + "'").c_str(), "r");
  EXPECT_NE(out, nullptr);
  if (out == nullptr) return "";
  char line[64] = {};
  const bool read = std::fgets(line, sizeof line, out) != nullptr;
  EXPECT_EQ(pclose(out), 0);
  EXPECT_TRUE(read);
  return line;
}

TEST(KeyedHashTest, TheKeyDiffersBetweenProcesses) {
  const std::string first = HashInNewProcess("maison");
  const std::string second = HashInNewProcess("maison");
  ASSERT_EQ(first.size(), 17u) << first;  // 16 digits and the line end
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace quillane
