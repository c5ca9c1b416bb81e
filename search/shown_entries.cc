#include "search/shown_entries.h"

#include <functional>
#include <new>

namespace quillane {

uint32_t ShownEntries::Hash(std::u16string_view line, std::u16string_view partner) {
  const std::u16string_view both(line.data(), line.size() + partner.size());
  const uint64_t hash = std::hash<std::u16string_view>()(both) + line.size() * 0x9E3779B97F4A7C15u;
  return static_cast<uint32_t>(hash ^ hash >> 32);
}

size_t ShownEntries::SlotOf(std::u16string_view line, std::u16string_view partner,
                            uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const uint32_t held = slots_[slot];
    if (held == 0) return slot;
    const Entry& entry = entries_[held - 1];
    if (hashes_[held - 1] == hash && entry.line_length == line.size() &&
        entry.partner_length == partner.size() &&
        std::u16string_view(entry.text, line.size() + partner.size()) ==
            std::u16string_view(line.data(), line.size() + partner.size())) {
      return slot;
    }
  }
}

uint32_t ShownEntries::Intern(std::u16string_view line, std::u16string_view partner) {
  const uint32_t hash = Hash(line, partner);
  const size_t slot = SlotOf(line, partner, hash);
  if (slots_[slot] != 0) return slots_[slot] - 1;
  if (entries_.size() >= kNone - 1) throw std::bad_alloc();
  const auto id = static_cast<uint32_t>(entries_.size());
  entries_.push_back(Entry{line.data(), static_cast<uint32_t>(line.size()),
                           static_cast<uint32_t>(partner.size())});
  hashes_.push_back(hash);
  slots_[slot] = id + 1;
  if (2 * entries_.size() > slots_.size()) Grow();
  return id;
}

uint32_t ShownEntries::Find(std::u16string_view line, std::u16string_view partner) const {
  const uint32_t held = slots_[SlotOf(line, partner, Hash(line, partner))];
  return held == 0 ? kNone : held - 1;
}

void ShownEntries::Grow() {
  std::vector<uint32_t> slots(2 * slots_.size(), 0);
  const size_t mask = slots.size() - 1;
  for (uint32_t id = 0; id < entries_.size(); ++id) {
    size_t slot = hashes_[id] & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = id + 1;
  }
  slots_ = std::move(slots);
}

}  // namespace quillane
