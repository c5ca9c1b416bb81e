#include "platform/keyed_hash.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>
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

// What print_text_hash prints, and its exit status.
std::pair<std::string, int> HashInNewProcess(const std::string& text,
                                             const std::string& taken_away = "") {
  FILE* out = popen((std::string(PRINT_TEXT_HASH) + " '" + text + "' " + taken_away).c_str(), "r");
  EXPECT_NE(out, nullptr);
  if (out == nullptr) return {};
  std::string printed;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) printed += buffer;
  const int status = pclose(out);
  return {printed, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Without getrandom (before Linux 3.17) the key comes from /dev/urandom; without
// either, the first hash fails with the message.
TEST(KeyedHashTest, TheKeyDiffersBetweenProcessesWhateverItsSource) {
  for (const std::string source : {"", "no-getrandom"}) {
    const auto [first, first_status] = HashInNewProcess("maison", source);
    const auto [second, second_status] = HashInNewProcess("maison", source);
    EXPECT_EQ(first_status, 0) << source;
    EXPECT_EQ(second_status, 0) << source;
    EXPECT_EQ(first.size(), 17u) << source << ": " << first;  // 16 digits and the line end
    EXPECT_NE(first, second) << source;
  }
  EXPECT_EQ(HashInNewProcess("maison", "no-source"),
            std::make_pair(std::string("Source aléatoire indisponible / No random source\n"), 1));
}

}  // namespace
}  // namespace quillane
