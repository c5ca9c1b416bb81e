#include "search/upper_bytes.h"

#include <gtest/gtest.h>

#include <string>

#include "fiche/code_page.h"

namespace quillane {
namespace {

std::vector<uint16_t> TableOf(const char* page_name) {
  const CodePage page = CodePage::Open(page_name);
  const uint16_t* table = page.SingleByteUpperTable();
  std::vector<uint16_t> entries(table, table + 65536);
  entries[u'\r'] = entries[u'\n'] = 'Q';  // line ends as a byte of their own, as the matcher does
  return entries;
}

// Every unit, at every offset from the start of a run of 16, converts to its
// entry; the flags of the units show in the returned marks.
void ExpectEveryUnitAsTheTable(const std::vector<uint16_t>& table, const std::string& name) {
  const UpperBytes bytes(table);
  std::u16string units;
  for (uint32_t u = 0; u < 65536; ++u) units += static_cast<char16_t>(u);
  units += u"abcxyz";  // a tail shorter than a run
  std::string out;
  for (size_t shift = 0; shift < 17; ++shift) {
    const std::u16string text = std::u16string(shift, u'a') + units;
    out.assign(text.size(), '\0');
    const uint16_t marks =
        bytes.Convert(text.data(), text.size(), reinterpret_cast<unsigned char*>(out.data()));
    uint16_t expected_marks = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      ASSERT_EQ(static_cast<unsigned char>(out[i]), static_cast<unsigned char>(table[text[i]]))
          << name << " unit " << static_cast<int>(text[i]) << " shift " << shift;
      expected_marks |= table[text[i]];
    }
    EXPECT_EQ(marks, expected_marks) << name;
  }
}

TEST(UpperBytesTest, ConvertsEveryUnitAsTheTable) {
  // windows-1252's U+00A0 to U+00FE follow Latin-1 upper case; the others' do not.
  const std::pair<const char*, UpperBytes::Runs> pages[] = {
      {"windows-1252", UpperBytes::Runs::kLatin1},
      {"windows-1250", UpperBytes::Runs::kAscii},
      {"windows-1254", UpperBytes::Runs::kAscii},
      {"windows-1251", UpperBytes::Runs::kAscii}};
  for (const auto& [page, runs] : pages) {
    const std::vector<uint16_t> table = TableOf(page);
#if defined(__SSE2__)
    EXPECT_EQ(UpperBytes(table).runs(), runs) << page;
#endif
    ExpectEveryUnitAsTheTable(table, page);
    // Text of ASCII alone marks nothing.
    const std::u16string ascii = u"the Quick brown fox, 12 \t\r\n jumps OVER";
    std::string out(ascii.size(), '\0');
    const uint16_t marks = UpperBytes(table).Convert(ascii.data(), ascii.size(),
                                                     reinterpret_cast<unsigned char*>(out.data()));
    EXPECT_EQ(marks & ~0xFF, 0) << page;
  }
}

// A table whose entries are not the rule's (a dotted capital I for i, a flag
// on a letter, CR apart from LF, a Latin-1 letter of its own) is followed unit
// by unit wherever they are not.
TEST(UpperBytesTest, AnEntryOfItsOwnTurnsItsRunsOff) {
  struct Case {
    const char* name;
    char16_t unit;
    uint16_t entry;
    UpperBytes::Runs runs;
  } cases[] = {
      {"dotted I", u'i', 0xDD, UpperBytes::Runs::kNone},
      {"flagged letter", u'x', 'X' | CodePage::kNotOneCharacter, UpperBytes::Runs::kNone},
      {"lower case kept", u'q', 'q', UpperBytes::Runs::kNone},
      {"CR apart", u'\r', 'R', UpperBytes::Runs::kNone},
      {"changed tab", u'\t', ' ', UpperBytes::Runs::kNone},
      {"e acute as E", u'\u00E9', 'E', UpperBytes::Runs::kAscii},
      {"flagged division sign", u'\u00F7', 0xF7 | CodePage::kNotOneCharacter,
       UpperBytes::Runs::kAscii},
      {"y diaeresis kept", u'\u00FF', 0xFF, UpperBytes::Runs::kLatin1},
      {"flagged C1 unit", u'\u0085', '?' | CodePage::kNotOneCharacter, UpperBytes::Runs::kLatin1},
      {"flagged U+0100", u'\u0100', 'A' | CodePage::kNotOneCharacter, UpperBytes::Runs::kLatin1},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> table = TableOf("windows-1252");
    table[c.unit] = c.entry;
#if defined(__SSE2__)
    EXPECT_EQ(UpperBytes(table).runs(), c.runs) << c.name;
#endif
    ExpectEveryUnitAsTheTable(table, c.name);
  }
}

}  // namespace
}  // namespace quillane
