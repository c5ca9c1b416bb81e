#include "search/result_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace quillane {
namespace {

using testing::ElementsAre;

// Raw results of (shown line, fiche path) in walk order.
RawResults Raw(std::vector<std::pair<std::u16string, std::string>> found, uint64_t terms) {
  RawResults raw;
  raw.header = u"Résultats de la recherche sur / Results for: x.";
  raw.term_count = terms;
  raw.root_entered = true;
  for (auto& [line, path] : found) {
    raw.fiche_paths.push_back(path);
    raw.Add(line, static_cast<uint32_t>(raw.fiche_paths.size() - 1));
  }
  return raw;
}

ResultList Build(const RawResults& raw) {
  return BuildResultList(raw, CodePage::Windows1252(), Collation());
}

TEST(BuildResultListTest, NoResult) {
  const ResultList list = Build(Raw({}, 12));
  EXPECT_EQ(list.MemoLineCount(), 1u);
  EXPECT_EQ(list.MemoLine(0), u"Résultats de la recherche sur / Results for: x.");
  EXPECT_EQ(list.FileListCount(), 1u);
  EXPECT_EQ(list.FileListItem(0),
            u"Double-clic pour ouvrir la fiche / Double-click to open the file.");
  EXPECT_EQ(list.FileListPath(0), "");
  EXPECT_EQ(list.caption, u"0 résultats (sur 12 termes) / 0 results (over 12 terms):");
}

TEST(BuildResultListTest, OneResultStillSaysResultats) {
  const ResultList list = Build(Raw({{u"a : b (T·/f.fic¸)", "/f.fic"}}, 2));
  EXPECT_EQ(list.caption, u"1 résultats (sur 2 termes) / 1 results (over 2 terms):");
  EXPECT_EQ(list.MemoLine(1), list.FileListItem(1));
  EXPECT_EQ(list.FileListPath(1), "/f.fic");
}

TEST(BuildResultListTest, SortedIgnoringCaseDuplicatesDroppedCaseVariantsKept) {
  const ResultList list = Build(Raw({{u"b", "/1"},
                                     {u"Chat", "/2"},
                                     {u"a", "/3"},
                                     {u"chat", "/4"},
                                     {u"b", "/5"},
                                     {u"été", "/6"},
                                     {u"ete", "/7"},
                                     {u"Chat", "/8"}},
                                    10));
  EXPECT_THAT(list.results, ElementsAre(u"a", u"b", u"Chat", u"chat", u"ete", u"été"));
  // The first found of identical lines is kept, with its own path.
  EXPECT_THAT(list.paths, ElementsAre("/3", "/1", "/2", "/4", "/7", "/6"));
  EXPECT_EQ(list.caption, u"6 résultats (sur 10 termes) / 6 results (over 10 terms):");
}

TEST(BuildResultListTest, ShownTextIsTheAnsiRoundTripAndDeduplicatedAsSuch) {
  // Omega and sigma both become "?", r with caron becomes r.
  const ResultList list = Build(Raw({{u"x\u03A9", "/omega"},
                                     {u"\u0159ad", "/caron"},
                                     {u"x\u03A3", "/sigma"},
                                     {u"x?", "/question"}},
                                    4));
  EXPECT_THAT(list.results, ElementsAre(u"rad", u"x?"));
  EXPECT_THAT(list.paths, ElementsAre("/caron", "/omega"));
  EXPECT_EQ(list.header, u"Résultats de la recherche sur / Results for: x.");
}

// The order must be the collation's, whatever part of the key decides it: long
// common starts, accents and case far into the line, identical lines.
TEST(BuildResultListTest, OrderIsTheCollationsOrder) {
  std::mt19937 random(11);
  const std::u16string letters = u"aAeéÉ -'zç";
  std::vector<std::pair<std::u16string, std::string>> found;
  for (int i = 0; i < 3000; ++i) {
    std::u16string line = i % 3 == 0 ? u"le même début de ligne assez long " : u"";
    const int length = 1 + random() % 30;
    for (int k = 0; k < length; ++k) line += letters[random() % letters.size()];
    found.emplace_back(line, "/f" + std::to_string(i));
    if (i % 10 == 0) found.emplace_back(line, "/dup");
  }
  const RawResults raw = Raw(found, 0);
  const ResultList list = Build(raw);
  std::vector<std::u16string> expected;
  for (const auto& [line, path] : found) expected.push_back(line);
  const Collation collation;
  std::sort(expected.begin(), expected.end(),
            [&](const auto& a, const auto& b) { return collation.Less(a, b); });
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  EXPECT_EQ(list.results, expected);
  EXPECT_EQ(list.paths.size(), expected.size());
  EXPECT_EQ(std::count(list.paths.begin(), list.paths.end(), "/dup"), 0);
}

}  // namespace
}  // namespace quillane
