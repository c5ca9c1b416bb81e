#include "search/result_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <set>
#include <stdexcept>

#include "platform/utf.h"
#include "search/distinct_results.h"
#include "testing/reference_results.h"

namespace quillane {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// Raw results of (matching line, real fiche path) in walk order: each of its own
// fiche, titled "T", without partner, its path shown as "/f" (as two real paths
// that differ only in control characters are shown alike).
RawResults Raw(std::vector<std::pair<std::u16string, std::string>> found, uint64_t terms) {
  RawResults raw;
  raw.header = u"Résultats de la recherche sur / Results for: x.";
  raw.term_count = terms;
  raw.root_entered = true;
  for (auto& [line, path] : found) {
    const uint32_t fiche = raw.AddFiche(path, u"T");
    raw.fiches[fiche].shown_path = u"/f";
    raw.Add(fiche, line, u"");
  }
  return raw;
}

// The result line of Raw for `line`.
std::u16string Shown(std::u16string_view line) {
  return std::u16string(line) + u" :  (T\u00B7/f\u00B8)";
}

// The real path of each result of `list`.
std::vector<std::string> Paths(const ResultList& list) {
  std::vector<std::string> paths;
  for (size_t i = 0; i < list.results.size(); ++i) paths.emplace_back(list.results.Path(i));
  return paths;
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
  const ResultList list = Build(Raw({{u"a", "/f.fic"}}, 2));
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
  EXPECT_THAT(list.results, ElementsAre(Shown(u"a"), Shown(u"b"), Shown(u"Chat"), Shown(u"chat"),
                                        Shown(u"ete"), Shown(u"été")));
  // The first found of identical lines is kept, with its own path.
  EXPECT_THAT(Paths(list), ElementsAre("/3", "/1", "/2", "/4", "/7", "/6"));
  EXPECT_EQ(list.caption, u"6 résultats (sur 10 termes) / 6 results (over 10 terms):");
}

TEST(BuildResultListTest, ShownTextIsTheAnsiRoundTripAndDeduplicatedAsSuch) {
  // Omega and sigma both become "?", r with caron becomes r.
  const ResultList list = Build(Raw({{u"x\u03A9", "/omega"},
                                     {u"\u0159ad", "/caron"},
                                     {u"x\u03A3", "/sigma"},
                                     {u"x?", "/question"}},
                                    4));
  EXPECT_THAT(list.results, ElementsAre(Shown(u"rad"), Shown(u"x?")));
  EXPECT_THAT(Paths(list), ElementsAre("/caron", "/omega"));
  EXPECT_EQ(list.header, u"Résultats de la recherche sur / Results for: x.");
}

// Lines, titles and paths are shown composed to NFC: lines that differ only in
// composition are one result; the real path stays as it is on disk.
TEST(BuildResultListTest, DecomposedTextIsShownComposed) {
  RawResults raw;
  const uint32_t decomposed = raw.AddFiche("/e\xCC\x81t\xC3\xA9.fic", u"Te\u0301");
  raw.Add(decomposed, u"e\u0301te\u0301", u"summer");
  const uint32_t composed = raw.AddFiche("/b.fic", u"Té");
  raw.Add(composed, u"été", u"summer");
  const ResultList list = Build(raw);
  EXPECT_THAT(list.results, ElementsAre(u"été : summer (Té\u00B7/b.fic\u00B8)",
                                        u"été : summer (Té\u00B7/été.fic\u00B8)"));
  EXPECT_THAT(Paths(list), ElementsAre("/b.fic", "/e\xCC\x81t\xC3\xA9.fic"));

  const ResultList one = Build(Raw({{u"e\u0301te\u0301", "/1"}, {u"été", "/2"}}, 2));
  EXPECT_THAT(one.results, ElementsAre(Shown(u"été")));
  EXPECT_THAT(Paths(one), ElementsAre("/1"));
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
  std::vector<std::pair<std::u16string, std::string>> shown;
  for (const auto& [line, path] : found) shown.emplace_back(Shown(line), path);
  std::vector<std::u16string> expected;
  for (const auto& [line, path] : ReferenceResults(shown, Collation())) expected.push_back(line);
  EXPECT_THAT(list.results, ElementsAreArray(expected));
  const std::vector<std::string> paths = Paths(list);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/dup"), 0);
}

// The same entries found in many fiches are ordered by what follows them, the
// title and path, in every collation: titles that differ by case or accents
// only, paths that order them otherwise, and a collation that weighs accents
// from the end of the text (Canadian French).
TEST(BuildResultListTest, RecurringEntriesAreOrderedByTitleAndPath) {
  const std::u16string titles[] = {u"été", u"Ete", u"ete", u"Été", u"eté", u"b", u"B", u""};
  const std::u16string entries[][2] = {{u"côte", u"coast"}, {u"cote", u"côté"}, {u"Côte", u"x"}};
  std::mt19937 random(3);
  for (const char* locale : {"", "fr_FR", "fr_CA"}) {
    RawResults raw;
    raw.root_entered = true;
    std::vector<std::pair<std::u16string, size_t>> found;  // shown line, walk order
    for (int f = 0; f < 40; ++f) {
      const std::u16string& title = titles[random() % std::size(titles)];
      const std::string path = "/" + std::string(1, "aAbB"[random() % 4]) + std::to_string(f);
      const uint32_t fiche = raw.AddFiche(path, title);
      for (const auto& [line, partner] : entries) {
        if (random() % 4 == 0) continue;
        raw.Add(fiche, line, partner);
        found.emplace_back(raw.Line(raw.size() - 1), found.size());
      }
    }
    const Collation collation(locale);
    std::vector<std::u16string> expected;
    for (const auto& line : ReferenceResults(found, collation)) expected.push_back(line.first);
    EXPECT_THAT(BuildResultList(raw, CodePage::Windows1252(), collation).results,
                ElementsAreArray(expected))
        << locale;
  }
}

// Tails that share a long start, longer than the key start that ranks them: the
// collator decides, in every collation, between titles that differ only past it
// (by a letter, by accents, by case, or by ending there), the same title with
// paths that differ only at their end, and tails alike but for their real path
// (shown alike: only the first finding is kept). Entries longer than the entry
// table keeps recur too, alike to their last unit or not.
TEST(BuildResultListTest, RecurringEntriesWithLongTailsAreOrderedByTitleAndPath) {
  std::u16string start;
  while (start.size() < 600) start += u"Liste de vocabulaire du cours ";
  const std::u16string titles[] = {start + u"a", start + u"A", start + u"á",
                                   start + u"b", start + u"h", start + u"ch",
                                   start + u"c", start,        u"court"};
  const std::u16string paths[] = {u"/" + start + u"x", u"/" + start + u"y", u"/" + start};
  const std::u16string long_entry(300, u'e');
  const std::u16string entries[][2] = {{u"côte", u"coast"},
                                       {u"cote", u"côté"},
                                       {long_entry, u"x"},
                                       {long_entry + u"f", u"x"},
                                       {long_entry, long_entry + u"é"}};
  std::mt19937 random(13);
  for (const char* locale : {"", "fr_FR", "fr_CA", "sk_SK"}) {
    RawResults raw;
    raw.root_entered = true;
    std::vector<std::pair<std::u16string, std::string>> found;  // shown line, real path
    for (int f = 0; f < 200; ++f) {
      const std::string path = "/r" + std::to_string(f);
      const uint32_t fiche = raw.AddFiche(path, titles[random() % std::size(titles)]);
      raw.fiches[fiche].shown_path = paths[random() % std::size(paths)];
      for (const auto& [line, partner] : entries) {
        if (random() % 3 == 0) continue;
        raw.Add(fiche, line, partner);
        found.emplace_back(raw.Line(raw.size() - 1), path);
      }
    }
    const Collation collation(locale);
    found = ReferenceResults(std::move(found), collation);
    const ResultList list = BuildResultList(raw, CodePage::Windows1252(), collation);
    ASSERT_EQ(list.results.size(), found.size()) << locale;
    for (size_t k = 0; k < found.size(); ++k) {
      ASSERT_EQ(list.results[k], found[k].first) << locale << " " << k;
      ASSERT_EQ(list.results.Path(k), found[k].second) << locale << " " << k;
    }
  }
}

// The shown text is put together from parts: a title or path outside the code
// page is shown through it like the lines, and a long title shared by many
// results is the same in each.
TEST(BuildResultListTest, TitleAndPathAreShownThroughTheCodePageToo) {
  RawResults raw;
  const std::u16string title = u"\u03A9 " + std::u16string(100'000, u'x');
  const uint32_t fiche = raw.AddFiche("/d/\xCF\x89\tf.fic", title);
  raw.Add(fiche, u"b\u0159", u"\u03A3");
  raw.Add(fiche, u"a", u"z");
  raw.Add(fiche, u"br", u"?");  // the same shown text as the first
  const ResultList list = Build(raw);
  const std::u16string tail = u" (? " + std::u16string(100'000, u'x') + u"\u00B7/d/??f.fic\u00B8)";
  EXPECT_THAT(list.results, ElementsAre(u"a : z" + tail, u"br : ?" + tail));
  EXPECT_THAT(Paths(list), ElementsAre("/d/\xCF\x89\tf.fic", "/d/\xCF\x89\tf.fic"));
  // The raw lines keep the text as found.
  EXPECT_EQ(raw.Line(0), u"b\u0159 : \u03A3 (" + title + u"\u00B7/d/\u03C9?f.fic\u00B8)");
}

// Big lists are sorted in two halves on two threads, merged as they are read
// and visited in batches: the order, the duplicates dropped across the halves
// and the first found kept are those of one plain sort, and the visit on
// lanes hands the batches on in order.
TEST(BuildResultListTest, BigListSortedInHalvesIsOneSort) {
  std::mt19937 random(5);
  const std::u16string letters = u"aAeéÉ z\u0159\u03A9";  // r with caron and omega change in ANSI
  std::vector<std::pair<std::u16string, std::string>> found;
  for (int i = 0; i < 60'000; ++i) {
    std::u16string line;
    const int length = 1 + random() % 6;
    for (int k = 0; k < length; ++k) line += letters[random() % letters.size()];
    found.emplace_back(line, "/f" + std::to_string(i));
  }
  const RawResults raw = Raw(found, 0);
  const CodePage& code_page = CodePage::Windows1252();
  const Collation collation;
  const ResultList list = BuildResultList(raw, code_page, collation);

  // The shown lines sorted, each with the path of its first finding.
  std::vector<std::pair<std::u16string, std::string>> expected;
  for (const auto& [line, path] : found) {
    expected.emplace_back(Shown(code_page.FromAnsi(code_page.ToAnsi(line))), path);
  }
  expected = ReferenceResults(std::move(expected), collation);
  ASSERT_EQ(list.results.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    ASSERT_EQ(list.results[k], expected[k].first) << k;
    ASSERT_EQ(list.results.Path(k), expected[k].second) << k;
  }

  // On any number of lanes, the batches are handed on in order.
  for (const size_t lanes : {1, 2, 3, 16}) {
    std::vector<std::vector<std::pair<std::u16string, std::string>>> lane_results(lanes);
    std::vector<std::pair<std::u16string, std::string>> handed_on;
    std::set<size_t> lanes_seen;
    const size_t distinct = ForEachDistinctResultOnLanes(
        raw, code_page, collation, lanes,
        [&](const RawResults::Parts& shown, size_t fiche, size_t lane) {
          std::u16string line;
          for (std::u16string_view part : shown) line += part;
          lane_results.at(lane).emplace_back(std::move(line), raw.fiches[fiche].path);
        },
        [&](size_t lane) {
          lanes_seen.insert(lane);
          handed_on.insert(handed_on.end(), lane_results[lane].begin(), lane_results[lane].end());
          lane_results[lane].clear();
        });
    EXPECT_EQ(distinct, expected.size()) << lanes;
    EXPECT_EQ(handed_on, expected) << lanes;
    EXPECT_LE(lanes_seen.size(), lanes);
  }
}

// A collection whose entries recur across many fiches, big enough to be sorted
// in two halves: the order is that of one plain sort of the whole lines, in
// collations where the tails' order is ranked once and where it is not. The
// pool holds entries long enough that their start alone decides where their
// lines sort, short ones whose tails do, entries alike but for case or accents,
// and entries that the code page makes alike (their first finding in each
// fiche is the one kept); and a half of entries seen once beside a half that recur.
TEST(BuildResultListTest, RecurringEntriesInABigListSortAsOnePlainSort) {
  std::vector<std::pair<std::u16string, std::u16string>> pool;
  const std::u16string words[] = {u"côte", u"cote", u"Côte", u"chata", u"b\u0159eh",
                                  u"breh", u"e",    u"É",    u"hrad"};
  for (const auto& a : words) {
    for (const auto& b : words) {
      pool.emplace_back(a, b);
      pool.emplace_back(a + u" une assez longue suite de mots " + b, b);
    }
  }
  const std::u16string titles[] = {u"Niveau 1", u"niveau 1", u"Ébène", u"ebene", u"", u"Alpha"};
  const CodePage& code_page = CodePage::Windows1252();
  const auto shown = [&](std::u16string_view text) {
    return code_page.FromAnsi(code_page.ToAnsi(text));
  };
  // Once with the first half of the fiches showing entries of their own (the
  // first half of the lines, sorted on one thread, keeps no entries), once without.
  for (const bool distinct_first : {false, true}) {
    std::mt19937 random(7);
    RawResults raw;
    raw.root_entered = true;
    std::vector<std::pair<std::u16string, std::string>> found;  // shown line, path
    for (int f = 0; f < 300; ++f) {
      const std::u16string& title = titles[random() % std::size(titles)];
      const std::string path = "/" + std::string(1, "aAbé"[random() % 4]) + std::to_string(f);
      const uint32_t fiche = raw.AddFiche(path, title);
      std::set<size_t> picked;
      while (picked.size() < 150) picked.insert(random() % pool.size());
      for (size_t k : picked) {
        std::u16string line = pool[k].first;
        if (distinct_first && f < 150) line += u" " + Utf8ToUtf16(std::to_string(found.size()));
        raw.Add(fiche, line, pool[k].second);
        const std::u16string_view shown_path(raw.fiches[fiche].shown_path);
        found.emplace_back(shown(line) + u" : " + shown(pool[k].second) + u" (" + shown(title) +
                               u"\u00B7" + shown(shown_path) + u"\u00B8)",
                           path);
      }
    }
    ASSERT_GE(found.size(), 2 * 20'000u);
    for (const char* locale : {"", "fr_CA", "sk_SK"}) {
      const Collation collation(locale);
      const std::vector<std::pair<std::u16string, std::string>> expected =
          ReferenceResults(found, collation);
      const ResultList list = BuildResultList(raw, code_page, collation);
      ASSERT_EQ(list.results.size(), expected.size()) << locale << distinct_first;
      for (size_t k = 0; k < expected.size(); ++k) {
        ASSERT_EQ(list.results[k], expected[k].first) << locale << distinct_first << " " << k;
        ASSERT_EQ(list.results.Path(k), expected[k].second) << locale << distinct_first << " " << k;
      }
    }
  }
}

// Batches of long lines are handed on in their course: a lane never holds much
// more than 2^18 units, and the results still come in order, on any number of
// lanes.
TEST(BuildResultListTest, VisitOnLanesHandsOnLongBatchesInTheirCourse) {
  std::vector<std::pair<std::u16string, std::string>> found;
  std::mt19937 random(17);
  for (int i = 0; i < 6000; ++i) {
    std::u16string line(1000 + random() % 1000, u'a');
    line[random() % line.size()] = u'b';
    found.emplace_back(std::move(line), "/f");
  }
  const RawResults raw = Raw(found, 0);
  const ResultList list = Build(raw);
  for (const size_t lanes : {1, 2, 5}) {
    std::vector<std::vector<std::u16string>> lane_results(lanes);
    std::vector<size_t> lane_units(lanes, 0);
    size_t most_units = 0;
    std::vector<std::u16string> handed_on;
    ForEachDistinctResultOnLanes(
        raw, CodePage::Windows1252(), Collation(), lanes,
        [&](const RawResults::Parts& shown, size_t, size_t lane) {
          std::u16string line;
          for (std::u16string_view part : shown) line += part;
          lane_units[lane] += line.size();
          lane_results[lane].push_back(std::move(line));
        },
        [&](size_t lane) {
          most_units = std::max(most_units, lane_units[lane]);
          handed_on.insert(handed_on.end(), lane_results[lane].begin(), lane_results[lane].end());
          lane_results[lane].clear();
          lane_units[lane] = 0;
        });
    EXPECT_THAT(handed_on, ElementsAreArray(list.results)) << lanes;
    EXPECT_LE(most_units, (size_t{1} << 18) + 2100) << lanes;
  }
}

TEST(BuildResultListTest, VisitOnLanesPassesOnWhatAVisitThrows) {
  std::vector<std::pair<std::u16string, std::string>> found;
  for (int i = 0; i < 50'000; ++i) {
    const std::string number = std::to_string(i);
    found.emplace_back(std::u16string(number.begin(), number.end()), "/f");
  }
  const RawResults raw = Raw(found, 0);
  for (const size_t lanes : {2, 8}) {
    std::atomic<size_t> visited = 0;
    EXPECT_THROW(ForEachDistinctResultOnLanes(
                     raw, CodePage::Windows1252(), Collation(), lanes,
                     [&](const RawResults::Parts&, size_t, size_t) {
                       if (++visited == 30'000) throw std::runtime_error("cannot format");
                     },
                     [&](size_t) {}),
                 std::runtime_error);
    size_t done = 0;
    EXPECT_THROW(ForEachDistinctResultOnLanes(
                     raw, CodePage::Windows1252(), Collation(), lanes,
                     [&](const RawResults::Parts&, size_t, size_t) {},
                     [&](size_t) {
                       if (++done == 2) throw std::runtime_error("cannot write");
                     }),
                 std::runtime_error);
  }
}

// A line whose every character comes back from ANSI alone is shown as it is;
// any other goes through the code page whole, single- or double-byte.
TEST(BuildResultListTest, ShownTextIsTheRoundTripInEveryCodePage) {
  const std::u16string lines[] = {u"abc",          u"été \u0159",    u"\u03A9\u4E00\u3042",
                                  u"x\U0001F600y", u"\xD800z\xDC00", u"\uFF71\u00E9"};
  for (const char* name : {"windows-1252", "windows-1250", "windows-932"}) {
    const CodePage code_page = CodePage::Open(name);
    const auto shown = [&](std::u16string_view text) {
      return code_page.FromAnsi(code_page.ToAnsi(text));
    };
    for (const std::u16string& line : lines) {
      const ResultList list = BuildResultList(Raw({{line, "/p"}}, 0), code_page, Collation());
      EXPECT_THAT(list.results,
                  ElementsAre(shown(line) + shown(u" : ") + shown(u" (") + shown(u"T") +
                              shown(u"\u00B7") + shown(u"/f") + shown(u"\u00B8)")))
          << name;
    }
  }
}

}  // namespace
}  // namespace quillane
