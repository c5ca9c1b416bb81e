// The order of a search's results the plain way, against which the result
// list's sort is checked: whole shown lines sorted by the collation (then their
// code units), lines that tie in the order found, each line kept once.
#ifndef QUILLANE_TESTING_REFERENCE_RESULTS_H_
#define QUILLANE_TESTING_REFERENCE_RESULTS_H_

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fiche/collation.h"

namespace quillane {

// `found` holds each result as its shown line and what tells it (its real
// path, its place in the walk), in the order the walk found them; returns them
// in the results' order, each line with the first of its findings.
template <typename Finding>
std::vector<std::pair<std::u16string, Finding>> ReferenceResults(
    std::vector<std::pair<std::u16string, Finding>> found, const Collation& collation) {
  std::stable_sort(found.begin(), found.end(),
                   [&](const auto& a, const auto& b) { return collation.Less(a.first, b.first); });
  found.erase(std::unique(found.begin(), found.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              found.end());
  return found;
}

}  // namespace quillane

#endif  // QUILLANE_TESTING_REFERENCE_RESULTS_H_
