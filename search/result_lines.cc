#include "search/result_lines.h"

#include <array>
#include <new>
#include <span>

namespace quillane {

// A result is kept as its entry's shown text and its fiche's tail, whose
// concatenation is its line.
static_assert(ResultLine::kEntryLeads);

void ResultLines::Add(const RawResults::Parts& shown, size_t fiche, std::string_view path) {
  if (fiche >= fiche_slots_.size()) fiche_slots_.resize(fiche + 1, kNoFiche);
  uint32_t& slot = fiche_slots_[fiche];
  if (slot == kNoFiche) {
    slot = static_cast<uint32_t>(fiches_.size());
    Fiche& added = fiches_.emplace_back();
    for (size_t p = ResultLine::kTailStart; p < shown.size(); ++p) added.tail += shown[p];
    added.path = path;
  }
  const std::span<const std::u16string_view> entry(shown.data(), ResultLine::kTailStart);
  size_t length = 0;
  for (const std::u16string_view part : entry) length += part.size();
  if (length > UINT32_MAX || results_.size() >= UINT32_MAX) throw std::bad_alloc();
  // The text of the result before, when it is the same, serves again.
  if (!results_.empty()) {
    const std::u16string_view last = TextOf(results_.back().text);
    if (last.size() == length && ResultLine::Same(std::array{last}, entry)) {
      results_.push_back({results_.back().text, slot});
      return;
    }
  }
  if (chunks_.empty() || chunks_.back().size() + length > chunks_.back().capacity()) {
    chunks_.emplace_back().reserve(std::max(kChunkUnits, length));
  }
  std::u16string& chunk = chunks_.back();
  const Text text{static_cast<uint32_t>(chunks_.size() - 1), static_cast<uint32_t>(chunk.size()),
                  static_cast<uint32_t>(length)};
  for (const std::u16string_view part : entry) chunk += part;
  texts_.push_back(text);
  results_.push_back({static_cast<uint32_t>(texts_.size() - 1), slot});
}

std::u16string ResultLines::operator[](size_t i) const {
  const std::u16string_view text = TextOf(results_[i].text);
  const std::u16string& tail = fiches_[results_[i].fiche].tail;
  std::u16string line;
  line.reserve(text.size() + tail.size());
  line += text;
  line += tail;
  return line;
}

size_t ResultLines::Length(size_t i) const {
  return texts_[results_[i].text].length + fiches_[results_[i].fiche].tail.size();
}

std::u16string_view ResultLines::TextOf(uint32_t text) const {
  const Text& place = texts_[text];
  return std::u16string_view(chunks_[place.chunk]).substr(place.offset, place.length);
}

}  // namespace quillane
