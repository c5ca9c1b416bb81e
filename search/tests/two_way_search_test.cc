#include "search/two_way_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace quillane {
namespace {

// Every occurrence, from every start, as the plain search finds it: over small
// alphabets, where words repeat themselves and periods matter most.
template <typename Unit>
void AgreesWithThePlainSearch(const std::basic_string<Unit>& alphabet, int rounds) {
  std::mt19937 random(5);
  for (int round = 0; round < rounds; ++round) {
    std::basic_string<Unit> word, text;
    const int word_length = 1 + random() % 9;
    const int text_length = random() % 40;
    for (int i = 0; i < word_length; ++i) word += alphabet[random() % alphabet.size()];
    for (int i = 0; i < text_length; ++i) text += alphabet[random() % alphabet.size()];
    const TwoWaySearch<Unit> search{std::basic_string_view<Unit>(word)};
    for (size_t from = 0; from <= text.size(); ++from) {
      ASSERT_EQ(search.Find(text, from), text.find(word, from)) << "round " << round;
    }
  }
}

TEST(TwoWaySearchTest, FindsWhatThePlainSearchFinds) {
  AgreesWithThePlainSearch<char>("ab", 3000);
  AgreesWithThePlainSearch<char>("abc\xFF", 3000);
  AgreesWithThePlainSearch<char16_t>(u"a\u0161\u0141", 2000);
}

TEST(TwoWaySearchTest, LongRunsAndPeriodicWords) {
  const std::string run(100'000, 'z');
  struct Case {
    std::string word;
    std::string text;
  } cases[] = {
      {std::string(1000, 'z') + "e", run},
      {std::string(1000, 'z') + "e", run + "e"},
      {"e" + std::string(1000, 'z'), "e" + run},
      {std::string(500, 'z') + "y" + std::string(500, 'z'), run},
      {"abababababc", "abababababababababababababababc"},
      {"aab", "aaaaaaaaaaaaaaab"},
  };
  for (const Case& c : cases) {
    const TwoWaySearch<char> search{std::string_view(c.word)};
    EXPECT_EQ(search.Find(c.text, 0), c.text.find(c.word)) << c.word.size();
  }
}

}  // namespace
}  // namespace quillane
