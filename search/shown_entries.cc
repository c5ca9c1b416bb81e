#include "search/shown_entries.h"

#include <algorithm>
#include <new>

#include "platform/keyed_hash.h"

namespace quillane {

ShownEntries::ShownEntries(size_t expected) {
  size_t slots = 64;
  while (slots < 2 * expected) slots *= 2;
  slots_.assign(slots, 0);
  offsets_.reserve(expected);
}

uint32_t ShownEntries::Hash(std::u16string_view line, std::u16string_view partner) {
  const uint64_t hash = HashTexts(line, partner);
  return static_cast<uint32_t>(hash ^ hash >> 32);
}

size_t ShownEntries::SlotOf(std::u16string_view line, std::u16string_view partner,
                            uint32_t hash) const {
  const std::u16string_view both(line.data(), line.size() + partner.size());
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint64_t held = slots_[slot];
    if (held == 0) return slot;
    if (held >> 32 != hash) continue;
    const char16_t* entry = units_.data() + offsets_[static_cast<uint32_t>(held) - 1];
    if (Number(entry) == line.size() && Number(entry + 2) == partner.size() &&
        std::u16string_view(entry + kHeaderUnits, both.size()) == both) {
      return slot;
    }
  }
}

uint32_t ShownEntries::Intern(std::u16string_view line, std::u16string_view partner) {
  // Lengths of 2^31 and more are never kept (AppendRecord).
  const uint32_t hash = Hash(line, partner);
  const size_t slot = SlotOf(line, partner, hash);
  if (slots_[slot] != 0) return static_cast<uint32_t>(slots_[slot]) - 1;
  if (offsets_.size() >= kNone - 1) throw std::bad_alloc();
  const auto id = static_cast<uint32_t>(offsets_.size());
  const size_t offset = units_.size();
  offsets_.push_back(offset);
  units_.resize(offset + kHeaderUnits, 0);
  const char16_t lengths[4] = {
      static_cast<char16_t>(line.size() >> 16), static_cast<char16_t>(line.size()),
      static_cast<char16_t>(partner.size() >> 16), static_cast<char16_t>(partner.size())};
  std::copy(lengths, lengths + 4, units_.data() + offset);
  units_.insert(units_.end(), line.data(), line.data() + line.size() + partner.size());
  slots_[slot] = uint64_t{hash} << 32 | (id + 1);
  if (2 * offsets_.size() > slots_.size()) Grow();
  return id;
}

uint32_t ShownEntries::Find(std::u16string_view line, std::u16string_view partner) const {
  const uint64_t held = slots_[SlotOf(line, partner, Hash(line, partner))];
  return held == 0 ? kNone : static_cast<uint32_t>(held) - 1;
}

void ShownEntries::Grow() {
  std::vector<uint64_t> slots(2 * slots_.size(), 0);
  const size_t mask = slots.size() - 1;
  for (const uint64_t held : slots_) {
    if (held == 0) continue;
    size_t slot = (held >> 32) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = held;
  }
  slots_ = std::move(slots);
}

}  // namespace quillane
