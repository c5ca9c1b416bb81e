// Finding a word in a text in time linear in both lengths, whatever they hold:
// Crochemore and Perrin's two-way algorithm, the one glibc's memmem uses.
#ifndef QUILLANE_SEARCH_TWO_WAY_SEARCH_H_
#define QUILLANE_SEARCH_TWO_WAY_SEARCH_H_

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace quillane {

// A word of units (bytes, or wider units) prepared for searching. Preparing it
// takes time linear in its length, each search time linear in the text searched
// plus the word's length, and no memory beyond the word.
template <typename Unit>
class TwoWaySearch {
 public:
  using View = std::basic_string_view<Unit>;
  static constexpr size_t npos = View::npos;

  // REQUIRES: `word` is not empty.
  explicit TwoWaySearch(View word) : word_(word) {
    const size_t m = word_.size();
    size_t period = 1;
    split_ = m - 1;
    if (m >= 3) {
      // The critical factorisation: the later of the two maximal suffixes, for
      // the order of units and for its reverse.
      size_t forward_period;
      const size_t forward = MaximalSuffix(false, forward_period);
      size_t reverse_period;
      const size_t reverse = MaximalSuffix(true, reverse_period);
      if (reverse + 1 < forward + 1) {
        split_ = forward + 1;
        period = forward_period;
      } else {
        split_ = reverse + 1;
        period = reverse_period;
      }
    }
    periodic_ =
        split_ + period <= m && View(word_).substr(0, split_) == View(word_).substr(period, split_);
    period_ = periodic_ ? period : std::max(split_, m - split_) + 1;
  }

  // The start of the first occurrence of the word in `text` at or after `from`,
  // or npos.
  size_t Find(View text, size_t from) const {
    const size_t m = word_.size();
    const Unit* w = word_.data();
    const Unit* t = text.data();
    size_t memory = 0;  // units of the word known to match at `j` (periodic words)
    for (size_t j = from; m <= text.size() && j <= text.size() - m;) {
      // The right half, left to right.
      size_t i = periodic_ ? std::max(split_, memory) : split_;
      while (i < m && w[i] == t[i + j]) ++i;
      if (i < m) {
        j += i - split_ + 1;
        memory = 0;
        continue;
      }
      // The left half, right to left (unsigned: i + 1 == 0 past its start).
      const size_t floor = periodic_ ? memory : 0;
      i = split_ - 1;
      while (i + 1 > floor && w[i] == t[i + j]) --i;
      if (i + 1 <= floor) return j;
      j += period_;
      if (periodic_) memory = m - period_;
    }
    return npos;
  }

 private:
  // The start - 1 of the maximal suffix of the word (unsigned: SIZE_MAX for the
  // whole word) for the order of units, or its reverse, and that suffix's period.
  size_t MaximalSuffix(bool reverse, size_t& period) const {
    const size_t m = word_.size();
    size_t suffix = SIZE_MAX;
    size_t j = 0;
    size_t k = 1;
    period = 1;
    while (j + k < m) {
      const Unit a = word_[j + k];
      const Unit b = word_[suffix + k];
      if (reverse ? b < a : a < b) {
        j += k;
        k = 1;
        period = j - suffix;
      } else if (a == b) {
        if (k != period) {
          ++k;
        } else {
          j += period;
          k = 1;
        }
      } else {
        suffix = j++;
        k = period = 1;
      }
    }
    return suffix;
  }

  std::basic_string<Unit> word_;
  size_t split_;   // the start of the right half
  size_t period_;  // the shift after a whole match
  bool periodic_;  // the left half repeats in the right one, a period away
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_TWO_WAY_SEARCH_H_
