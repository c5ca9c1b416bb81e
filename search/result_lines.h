// The distinct results of a search in their order, kept small: millions of them
// are held while a window shows them.
#ifndef QUILLANE_SEARCH_RESULT_LINES_H_
#define QUILLANE_SEARCH_RESULT_LINES_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "search/raw_results.h"

namespace quillane {

// Each result is kept as its parts: the shown text of its matching line and
// partner, held once for consecutive results that show the same one (the same
// entry found in many fiches sorts together, its results told apart by title
// and path), and its fiche's shown title and path, held once per fiche. A
// result line is put together when it is asked for.
class ResultLines {
 public:
  // Appends a result whose shown parts are `shown` (as RawResults::Parts), of
  // the fiche with index `fiche` and real path `path`. Every result of one fiche
  // shows the same title and path.
  void Add(const RawResults::Parts& shown, size_t fiche, std::string_view path);

  size_t size() const { return results_.size(); }
  bool empty() const { return results_.empty(); }
  // Result line i, put together.
  std::u16string operator[](size_t i) const;
  // Its length in UTF-16 units, without putting it together.
  size_t Length(size_t i) const;
  // The real path of its fiche.
  std::string_view Path(size_t i) const { return fiches_[results_[i].fiche].path; }

  // The lines in order, each put together as it is read.
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = std::u16string;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::u16string;
    const_iterator(const ResultLines* lines, size_t i) : lines_(lines), i_(i) {}
    std::u16string operator*() const { return (*lines_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) { return {lines_, i_++}; }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }

   private:
    const ResultLines* lines_;
    size_t i_;
  };
  using value_type = std::u16string;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, results_.size()}; }

 private:
  static constexpr uint32_t kNoFiche = UINT32_MAX;
  static constexpr size_t kChunkUnits = size_t{1} << 20;

  struct Result {
    uint32_t text;   // in texts_
    uint32_t fiche;  // in fiches_
  };
  // A shown matching line, separator and partner, kept in a chunk.
  struct Text {
    uint32_t chunk;
    uint32_t offset;
    uint32_t length;
  };
  struct Fiche {
    std::u16string tail;  // " (", the title, "·", the shown path, "¸)", as shown
    std::string path;
  };

  std::u16string_view TextOf(uint32_t text) const;

  std::vector<Result> results_;
  std::vector<Text> texts_;
  std::vector<std::u16string> chunks_;  // never reallocated once full
  std::vector<Fiche> fiches_;
  std::vector<uint32_t> fiche_slots_;  // by raw fiche index: its place in fiches_
};

}  // namespace quillane

#endif  // QUILLANE_SEARCH_RESULT_LINES_H_
