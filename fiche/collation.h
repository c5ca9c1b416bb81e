// The order of sorted lists: the user's locale, letter case ignored.
#ifndef QUILLANE_FICHE_COLLATION_H_
#define QUILLANE_FICHE_COLLATION_H_

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillane {

// An ICU collator at secondary strength: accents count, letter case does not.
// Texts the collator holds equal are ordered by their UTF-16 code units, so that
// identical texts always stand next to each other and every sort is deterministic.
// All methods are const and thread-safe.
class Collation {
 public:
  // `locale` is a POSIX or ICU locale name ("fr_FR.UTF-8", "de_DE"). Empty, "C"
  // and "POSIX" mean ICU's root collation (ICU's own C locale would sort every
  // capital before every small letter). An unknown locale falls back as ICU does.
  explicit Collation(std::string_view locale = "");
  ~Collation();
  Collation(const Collation&) = default;
  Collation& operator=(const Collation&) = default;

  // A text kept as consecutive pieces, read as their concatenation (a result
  // line kept as its parts, so that long parts shared by many lines are held once).
  using Pieces = std::span<const std::u16string_view>;

  // Negative, zero or positive; zero only for identical texts.
  int Compare(std::u16string_view a, std::u16string_view b) const;
  int Compare(Pieces a, Pieces b) const;
  bool Less(std::u16string_view a, std::u16string_view b) const { return Compare(a, b) < 0; }

  // True when a start common to two texts never changes their order, as long
  // as what follows it starts with a blank: Compare(p + a, p + b) has the sign
  // of Compare(a, b). False for collations that weigh accents from the end of the
  // text (Canadian French), where the accents of p come after those of a and b.
  bool CommonStartsCancel() const;

  // A byte string whose plain comparison (memcmp, then length) gives the order of
  // Compare. Sorting many texts by keys avoids a collator call per comparison.
  std::string SortKey(std::u16string_view text) const;

  // Writes up to `max_bytes` bytes of the start of a collation key of `text` into
  // `out` and returns how many: fewer than `max_bytes` only when the key is
  // complete. Prefixes (compared byte by byte, then by length) that differ order
  // their texts as Compare does; equal prefixes of `max_bytes` bytes decide
  // nothing, and equal complete keys mean that only the code units differ.
  // Much cheaper than SortKey on long texts: only the start of a text is read.
  size_t SortKeyPrefix(std::u16string_view text, unsigned char* out, size_t max_bytes) const;
  // The same for a text kept as pieces. With `units_seen`, also tells how many
  // leading code units the prefix depends on: every text that starts with those
  // units has the same prefix (more than the text holds when the collator
  // needed to know where it ends).
  size_t SortKeyPrefix(Pieces text, unsigned char* out, size_t max_bytes,
                       size_t* units_seen = nullptr) const;

  // Sorts file names (file-system bytes) by the collation of their text read as
  // UTF-8 (ill-formed bytes as U+FFFD), names of the same text by their bytes.
  void SortNames(std::vector<std::string>& names) const;

 private:
  struct Impl;
  std::shared_ptr<const Impl> impl_;
};

// The order of texts by their UTF-16 code units, as std::u16string_view::compare
// orders their concatenations.
int CompareCodeUnits(Collation::Pieces a, Collation::Pieces b);

// The locale named by the environment for a category: LC_ALL, then `category`
// ("LC_COLLATE", "LC_CTYPE"), then LANG; empty when none is set.
std::string EnvironmentLocale(const char* category);

}  // namespace quillane

#endif  // QUILLANE_FICHE_COLLATION_H_
