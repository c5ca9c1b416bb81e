#include "search/raw_results.h"

#include <algorithm>
#include <functional>

#include "platform/utf.h"

namespace quillane {

namespace {

// Code units of one chunk: with the string's closing zero, one huge page.
constexpr size_t kChunkUnits = kHugePageBytes / sizeof(char16_t) - 1;

// The path as a result line shows it: its bytes decoded as UTF-8, and every
// control character (a newline in a file name), a tab included, as "?", so that
// the line stays one.
std::u16string ShownPath(std::string_view path) {
  std::u16string shown = Utf8ToUtf16(path);
  for (char16_t& c : shown) {
    if (c == u'\t' || IsShownAsQuestionMark(c)) c = u'?';
  }
  return shown;
}

}  // namespace

RawResults::Parts RawResults::LineParts(size_t i) const {
  const Record& r = records[i];
  const std::u16string_view both =
      std::u16string_view(chunks[r.chunk]).substr(r.offset, r.line_length + r.partner_length);
  const Fiche& fiche = fiches[r.fiche];
  return {both.substr(0, r.line_length),
          kAfterLine,
          both.substr(r.line_length),
          kAfterPartner,
          fiche.title,
          kAfterTitle,
          fiche.shown_path,
          kAfterPath};
}

std::u16string RawResults::Line(size_t i) const {
  std::u16string line;
  for (std::u16string_view part : LineParts(i)) line += part;
  return line;
}

uint32_t RawResults::AddFiche(std::string path, std::u16string title) {
  std::u16string shown_path = ShownPath(path);
  fiches.push_back({std::move(path), std::move(title), std::move(shown_path)});
  return static_cast<uint32_t>(fiches.size() - 1);
}

void RawResults::Add(uint32_t fiche, std::u16string_view line, std::u16string_view partner) {
  const size_t length = line.size() + partner.size();
  if (chunks.empty() || chunks.back().capacity() - chunks.back().size() < length) {
    chunks.emplace_back().reserve(std::max(kChunkUnits, length));
  }
  Chunk& chunk = chunks.back();
  records.push_back({static_cast<uint32_t>(chunks.size() - 1), static_cast<uint32_t>(chunk.size()),
                     static_cast<uint32_t>(line.size()), static_cast<uint32_t>(partner.size()),
                     fiche});
  chunk += line;
  chunk += partner;
}

void RawResults::AddFicheResults(std::string path, const FicheLines& lines,
                                 const std::vector<size_t>& matches) {
  if (matches.empty()) return;
  const uint32_t fiche = AddFiche(std::move(path), std::u16string(lines.Line(0)));
  auto partner_of = [&](size_t d) { return lines.Line(d % 2 == 1 ? d + 1 : d - 1); };
  if (matches.size() == 1) {
    Add(fiche, lines.Line(matches[0]), partner_of(matches[0]));
    return;
  }
  // An open-addressing set of the (line, partner) pairs kept so far: each slot
  // holds 1 + the index in `matches` of a kept pair, or 0.
  size_t slots = 4;
  while (slots < 2 * matches.size()) slots *= 2;
  std::vector<size_t> kept(slots, 0);
  const std::hash<std::u16string_view> hash;
  for (size_t k = 0; k < matches.size(); ++k) {
    const std::u16string_view line = lines.Line(matches[k]);
    const std::u16string_view partner = partner_of(matches[k]);
    size_t slot = (hash(line) * 31 + hash(partner)) & (slots - 1);
    bool seen = false;
    for (; kept[slot] != 0 && !seen; slot = (slot + 1) & (slots - 1)) {
      const size_t earlier = matches[kept[slot] - 1];
      seen = lines.Line(earlier) == line && partner_of(earlier) == partner;
    }
    if (seen) continue;
    kept[slot] = k + 1;
    Add(fiche, line, partner);
  }
}

}  // namespace quillane
