// A result line written once: its layout, the order of result lines and when
// two are the same, and the properties of that order that the sort's shortcuts
// stand on. A shortcut asks for its property by name: a layout or order where
// the property fails turns the shortcut off (or stops the build) rather than
// making it wrong.
#ifndef QUILLANE_SEARCH_RESULT_LINE_H_
#define QUILLANE_SEARCH_RESULT_LINE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fiche/collation.h"

namespace quillane {

// What a result line puts after each of its first four parts.
inline constexpr std::u16string_view kAfterLine = u" : ";
inline constexpr std::u16string_view kAfterPartner = u" (";
inline constexpr std::u16string_view kAfterTitle = u"\u00B7";  // "·", before the path
inline constexpr std::u16string_view kAfterPath = u"\u00B8)";  // "¸)"

// What each part of a result line shows: the entry (the matching line and its
// partner), its fiche (title and shown path), or separator k.
enum class LinePart : uint8_t { kLine, kPartner, kTitle, kPath, kSeparator0 };
constexpr LinePart SeparatorPart(int k) {
  return static_cast<LinePart>(static_cast<int>(LinePart::kSeparator0) + k);
}
constexpr bool IsSeparator(LinePart part) { return part >= LinePart::kSeparator0; }
// Which separator a separator part is.
constexpr int SeparatorIndex(LinePart part) {
  return static_cast<int>(part) - static_cast<int>(LinePart::kSeparator0);
}

struct ResultLine {
  // The separators in that order, as they are or as a code page shows them.
  using Separators = std::array<std::u16string_view, 4>;
  static constexpr Separators kSeparators = {kAfterLine, kAfterPartner, kAfterTitle, kAfterPath};

  using Part = LinePart;
  // The layout: the matching line, " : ", its partner, " (", the title, "·",
  // the shown path, "¸)".
  static constexpr std::array<Part, 8> kLayout = {
      Part::kLine,  SeparatorPart(0), Part::kPartner, SeparatorPart(1),
      Part::kTitle, SeparatorPart(2), Part::kPath,    SeparatorPart(3)};
  static constexpr size_t kParts = kLayout.size();

  // A line kept as its parts, in the layout: their concatenation is the line.
  using Parts = std::array<std::u16string_view, kParts>;

  // The line of an entry in a fiche, in the layout (checked below).
  static constexpr Parts Of(std::u16string_view line, std::u16string_view partner,
                            std::u16string_view title, std::u16string_view path,
                            const Separators& separators = kSeparators) {
    return {line, separators[0], partner, separators[1], title, separators[2], path, separators[3]};
  }
  // Whether Of lays its texts out as kLayout says.
  static constexpr bool OfFollowsLayout() {
    constexpr std::u16string_view texts[] = {u"line", u"partner", u"title", u"path",
                                             u"0",    u"1",       u"2",     u"3"};
    const Parts parts =
        Of(texts[0], texts[1], texts[2], texts[3], {texts[4], texts[5], texts[6], texts[7]});
    for (size_t p = 0; p < kParts; ++p) {
      if (parts[p] != texts[static_cast<int>(kLayout[p])]) return false;
    }
    return true;
  }

  // The parts before the first that shows the fiche: every line of one entry
  // starts with them.
  static constexpr size_t kSharedStart = [] {
    size_t p = 0;
    while (p < kParts && kLayout[p] != Part::kTitle && kLayout[p] != Part::kPath) ++p;
    return p;
  }();
  // The parts from the first after the entry's last: the fiche's tail.
  static constexpr size_t kTailStart = [] {
    size_t start = 0;
    for (size_t p = 0; p < kParts; ++p) {
      if (kLayout[p] == Part::kLine || kLayout[p] == Part::kPartner) start = p + 1;
    }
    return start;
  }();
  // The entry leads the line: a line is the entry's parts [0, kTailStart), the
  // same for every fiche, then its fiche's tail, the same for every entry.
  static constexpr bool kEntryLeads = kTailStart <= kSharedStart;
  // The tail starts with a separator that starts with a blank, which joins no
  // character before it.
  static constexpr bool kTailStartsWithBlank =
      kTailStart < kParts && IsSeparator(kLayout[kTailStart]) &&
      kSeparators[SeparatorIndex(kLayout[kTailStart])].starts_with(u' ');
  // Whether the code page shows that separator as it is.
  static constexpr bool TailStartShown(const Separators& separators) {
    if constexpr (!kTailStartsWithBlank) return false;
    const int k = SeparatorIndex(kLayout[kTailStart]);
    return separators[k] == kSeparators[k];
  }

  using Tail = std::array<std::u16string_view, kParts - kTailStart>;
  // The tail of the lines of a fiche.
  static constexpr Tail TailOf(std::u16string_view title, std::u16string_view path,
                               const Separators& separators) {
    const Parts parts = Of({}, {}, title, path, separators);
    Tail tail;
    for (size_t p = 0; p < tail.size(); ++p) tail[p] = parts[kTailStart + p];
    return tail;
  }
  // Units of `parts` that every line of its entry starts with.
  static constexpr size_t SharedStartUnits(const Parts& parts) {
    size_t units = 0;
    for (size_t p = 0; p < kSharedStart; ++p) units += parts[p].size();
    return units;
  }
  // Whether two lines, or two tails, are the same text.
  static bool Same(Collation::Pieces a, Collation::Pieces b) { return CompareCodeUnits(a, b) == 0; }
};

static_assert(ResultLine::OfFollowsLayout());

// The order of result lines: the collation of their whole text, then its code
// units, then the walk order of their fiches (one fiche never shows the same
// line twice). Only the same lines tie before their fiches.
class ResultOrder {
 public:
  // `separators` as the lines show them.
  ResultOrder(const Collation& collation, const ResultLine::Separators& separators)
      : collation_(collation),
        tail_decides_ties_(ResultLine::kEntryLeads && ResultLine::kTailStartsWithBlank &&
                           ResultLine::TailStartShown(separators) &&
                           collation.CommonStartsCancel()) {}

  // Whether line `a` of fiche `a_fiche` comes before line `b` of fiche
  // `b_fiche`; the same for the tails of two fiches. With `keys_equal`, the
  // texts' complete collation keys are known equal: only their code units are
  // compared.
  bool Less(Collation::Pieces a, uint32_t a_fiche, Collation::Pieces b, uint32_t b_fiche,
            bool keys_equal = false) const {
    const int c = keys_equal ? CompareCodeUnits(a, b) : collation_.Compare(a, b);
    return c != 0 ? c < 0 : a_fiche < b_fiche;
  }

  // The tail decides ties: two lines of one entry are in the order of their
  // fiches' tails (then fiches), as the entry that leads both cancels. Not so
  // in a collation where common starts do not cancel (accents weighed from the
  // end), nor where the code page changes the separator the tail starts with.
  bool TailDecidesTies() const { return tail_decides_ties_; }

 private:
  const Collation& collation_;
  const bool tail_decides_ties_;
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_RESULT_LINE_H_
