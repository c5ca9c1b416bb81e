// The result list agrees with one plain sort of the whole shown lines, duplicates
// dropped, for any fiches whose entries recur: in collations with contractions
// and accents weighed from the end, through single- and double-byte code pages,
// with short texts and long ones.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fiche/collation.h"
#include "fuzz/fuzz_code_pages.h"
#include "search/result_list.h"
#include "testing/reference_results.h"

namespace {

// Reads the input a byte at a time; zeros once it is used up.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Units that sort in surprising ways: case and accents, a combining accent,
// Slovak "ch", letters the code pages lack, a pair and lone surrogates, and the
// separators of a result line.
constexpr char16_t kUnits[] = {u'a',  u'A',   u'e',   0xE9,  0xC9, 0x301, u'c',  u'h',
                               0x159, u' ',   u':',   u'(',  0xB7, 0xB8,  u')',  0xDF,
                               0x131, 0xD83D, 0xDE00, u'\t', u'z', u'0',  0x3A9, u'-'};

const quillane::Collation& FuzzCollation(uint8_t selector) {
  static const quillane::Collation collations[] = {
      quillane::Collation(""), quillane::Collation("fr_CA"), quillane::Collation("sk_SK"),
      quillane::Collation("da_DK"), quillane::Collation("ja")};
  return collations[selector % std::size(collations)];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Bytes bytes(data, size);
  const quillane::Collation& collation = FuzzCollation(bytes.Next());
  const quillane::CodePage& page = quillane::FuzzCodePage(bytes.Next());
  std::vector<std::u16string> texts(1 + bytes.Next() % 12);
  // Some texts start with one long run: titles whose tails tie past the key
  // start that ranks them, entries too long for the entry table.
  const std::u16string long_start(400, u'e');
  for (std::u16string& text : texts) {
    const uint8_t length_byte = bytes.Next();
    if (length_byte >= 0xC0) text = long_start;
    for (int length = length_byte % 12; length > 0; --length) {
      text += kUnits[bytes.Next() % std::size(kUnits)];
    }
  }
  const auto shown = [&](std::u16string_view text) { return page.FromAnsi(page.ToAnsi(text)); };

  quillane::RawResults raw;
  raw.root_entered = true;
  std::vector<std::pair<std::u16string, std::string>> expected;  // shown line, path
  for (int fiches = 1 + bytes.Next() % 12; fiches > 0; --fiches) {
    const std::u16string& title = texts[bytes.Next() % texts.size()];
    const std::string path =
        "/" + std::string(1, "aAbB"[bytes.Next() % 4]) + std::to_string(raw.fiches.size());
    const uint32_t fiche = raw.AddFiche(path, title);
    std::set<std::pair<size_t, size_t>> added;  // a fiche gives each entry once
    for (int records = bytes.Next() % 16; records > 0; --records) {
      const size_t line = bytes.Next() % texts.size(), partner = bytes.Next() % texts.size();
      if (!added.emplace(line, partner).second) continue;
      raw.Add(fiche, texts[line], texts[partner]);
      expected.emplace_back(shown(texts[line]) + shown(u" : ") + shown(texts[partner]) +
                                shown(u" (") + shown(title) + shown(u"\u00B7") +
                                shown(raw.fiches[fiche].shown_path) + shown(u"\u00B8)"),
                            path);
    }
  }
  expected = quillane::ReferenceResults(std::move(expected), collation);

  const quillane::ResultList list = quillane::BuildResultList(raw, page, collation);
  if (list.results.size() != expected.size()) std::abort();
  for (size_t k = 0; k < expected.size(); ++k) {
    if (list.results[k] != expected[k].first || list.results.Path(k) != expected[k].second) {
      std::abort();
    }
  }
  return 0;
}
