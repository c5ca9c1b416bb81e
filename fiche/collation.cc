#include "fiche/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/utf.h"

namespace quillane {

namespace {

// "fr_FR.UTF-8@euro" -> "fr_FR"; "C" and "POSIX" -> "" (root).
std::string IcuLocaleName(std::string_view locale) {
  std::string name(locale.substr(0, locale.find_first_of(".@")));
  if (name == "C" || name == "POSIX") name.clear();
  return name;
}

// An ICU character iterator over a text kept as pieces.
class PieceIterator {
 public:
  explicit PieceIterator(Collation::Pieces pieces) : pieces_(pieces) {
    size_t length = 0;
    for (std::u16string_view piece : pieces) length += piece.size();
    iterator_ = {};
    iterator_.context = this;
    iterator_.length = iterator_.limit = static_cast<int32_t>(std::min<size_t>(length, INT32_MAX));
    iterator_.getIndex = GetIndex;
    iterator_.move = Move;
    iterator_.hasNext = HasNext;
    iterator_.hasPrevious = HasPrevious;
    iterator_.current = Current;
    iterator_.next = Next;
    iterator_.previous = Previous;
    iterator_.getState = GetState;
    iterator_.setState = SetState;
    Seek(0);
  }
  PieceIterator(const PieceIterator&) = delete;
  PieceIterator& operator=(const PieceIterator&) = delete;

  UCharIterator* get() { return &iterator_; }

  // How many leading units the collator has looked at: every unit it read, or
  // one more than the text holds once it has seen where the text ends.
  size_t UnitsSeen() const {
    return end_seen_ ? static_cast<size_t>(iterator_.length) + 1 : units_read_;
  }

 private:
  static PieceIterator& Of(const UCharIterator* it) {
    return *static_cast<PieceIterator*>(const_cast<void*>(it->context));
  }
  // Moves to the absolute position `index`, in [0, length].
  void Seek(int32_t index) {
    iterator_.index = index;
    piece_ = 0;
    offset_ = static_cast<size_t>(index);
    while (piece_ < pieces_.size() && offset_ >= pieces_[piece_].size()) {
      offset_ -= pieces_[piece_].size();
      ++piece_;
    }
  }
  // Notes that the collator has learnt where the text ends, and returns `result`.
  template <typename T>
  static T EndSeen(UCharIterator* it, T result) {
    Of(it).end_seen_ = true;
    return result;
  }
  // Notes that the unit at `index` was read.
  static void UnitRead(UCharIterator* it, int32_t index) {
    PieceIterator& self = Of(it);
    self.units_read_ = std::max(self.units_read_, static_cast<size_t>(index) + 1);
  }
  static int32_t GetIndex(UCharIterator* it, UCharIteratorOrigin origin) {
    switch (origin) {
      case UITER_CURRENT:
        return it->index;
      case UITER_LIMIT:
      case UITER_LENGTH:
        return EndSeen(it, it->length);
      default:
        return 0;
    }
  }
  static int32_t Move(UCharIterator* it, int32_t delta, UCharIteratorOrigin origin) {
    int64_t base = 0;
    if (origin == UITER_CURRENT) base = it->index;
    if (origin == UITER_LIMIT || origin == UITER_LENGTH) base = EndSeen(it, it->length);
    if (base + delta > it->length) EndSeen(it, 0);
    const int64_t index = std::clamp<int64_t>(base + delta, 0, it->length);
    Of(it).Seek(static_cast<int32_t>(index));
    return it->index;
  }
  static UBool HasNext(UCharIterator* it) { return it->index < it->limit || EndSeen(it, false); }
  static UBool HasPrevious(UCharIterator* it) { return it->index > 0; }
  static UChar32 Current(UCharIterator* it) {
    if (it->index >= it->limit) return EndSeen(it, U_SENTINEL);
    UnitRead(it, it->index);
    PieceIterator& self = Of(it);
    return self.pieces_[self.piece_][self.offset_];
  }
  static UChar32 Next(UCharIterator* it) {
    if (it->index >= it->limit) return EndSeen(it, U_SENTINEL);
    UnitRead(it, it->index);
    PieceIterator& self = Of(it);
    const UChar32 c = self.pieces_[self.piece_][self.offset_];
    ++it->index;
    if (++self.offset_ == self.pieces_[self.piece_].size()) {
      // On to the next piece that holds anything.
      self.offset_ = 0;
      do {
        ++self.piece_;
      } while (self.piece_ < self.pieces_.size() && self.pieces_[self.piece_].empty());
    }
    return c;
  }
  static UChar32 Previous(UCharIterator* it) {
    if (it->index <= 0) return U_SENTINEL;
    PieceIterator& self = Of(it);
    while (self.offset_ == 0) self.offset_ = self.pieces_[--self.piece_].size();
    --it->index;
    UnitRead(it, it->index);
    return self.pieces_[self.piece_][--self.offset_];
  }
  static uint32_t GetState(const UCharIterator* it) { return static_cast<uint32_t>(it->index); }
  static void SetState(UCharIterator* it, uint32_t state, UErrorCode* status) {
    if (U_FAILURE(*status)) return;
    if (state > static_cast<uint32_t>(it->length)) {
      *status = EndSeen(it, U_INDEX_OUTOFBOUNDS_ERROR);
      return;
    }
    Of(it).Seek(static_cast<int32_t>(state));
  }

  Collation::Pieces pieces_;
  size_t piece_ = 0;   // the piece that holds the current character
  size_t offset_ = 0;  // its offset in that piece
  size_t units_read_ = 0;
  bool end_seen_ = false;
  UCharIterator iterator_;
};

}  // namespace

struct Collation::Impl {
  std::unique_ptr<icu::Collator> collator;
};

Collation::Collation(std::string_view locale) {
  auto impl = std::make_shared<Impl>();
  const std::string name = IcuLocaleName(locale);
  UErrorCode status = U_ZERO_ERROR;
  impl->collator.reset(icu::Collator::createInstance(
      name.empty() ? icu::Locale::getRoot() : icu::Locale(name.c_str()), status));
  if (U_FAILURE(status) || !impl->collator) {
    status = U_ZERO_ERROR;
    impl->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  impl->collator->setStrength(icu::Collator::SECONDARY);
  impl_ = std::move(impl);
}

Collation::~Collation() = default;

bool Collation::CommonStartsCancel() const {
  UErrorCode status = U_ZERO_ERROR;
  const UColAttributeValue backwards = impl_->collator->getAttribute(UCOL_FRENCH_COLLATION, status);
  return U_SUCCESS(status) && backwards == UCOL_OFF;
}

int Collation::Compare(std::u16string_view a, std::u16string_view b) const {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = impl_->collator->compare(
      a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), status);
  if (r != UCOL_EQUAL) return r;
  return a.compare(b);
}

int Collation::Compare(Pieces a, Pieces b) const {
  PieceIterator x(a);
  PieceIterator y(b);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r =
      ucol_strcollIter(impl_->collator->toUCollator(), x.get(), y.get(), &status);
  if (U_SUCCESS(status) && r != UCOL_EQUAL) return r;
  return CompareCodeUnits(a, b);
}

int CompareCodeUnits(Collation::Pieces a, Collation::Pieces b) {
  size_t i = 0, j = 0;  // the pieces compared
  std::u16string_view x = i < a.size() ? a[i] : std::u16string_view();
  std::u16string_view y = j < b.size() ? b[j] : std::u16string_view();
  for (;;) {
    while (x.empty() && i < a.size()) x = ++i < a.size() ? a[i] : std::u16string_view();
    while (y.empty() && j < b.size()) y = ++j < b.size() ? b[j] : std::u16string_view();
    if (x.empty() || y.empty()) return x.empty() ? (y.empty() ? 0 : -1) : 1;
    const size_t n = std::min(x.size(), y.size());
    const int c = x.substr(0, n).compare(y.substr(0, n));
    if (c != 0) return c;
    x.remove_prefix(n);
    y.remove_prefix(n);
  }
}

std::string Collation::SortKey(std::u16string_view text) const {
  const icu::UnicodeString s(false, text.data(), static_cast<int32_t>(text.size()));
  std::string key(text.size() * 2 + 16, '\0');
  int32_t n = impl_->collator->getSortKey(s, reinterpret_cast<uint8_t*>(key.data()),
                                          static_cast<int32_t>(key.size()));
  if (n > static_cast<int32_t>(key.size())) {
    key.resize(n);
    n = impl_->collator->getSortKey(s, reinterpret_cast<uint8_t*>(key.data()), n);
  }
  // The ICU key ends in its only zero byte; the code units, high byte first,
  // follow it and break ties.
  key.resize(n);
  key.reserve(n + text.size() * 2);
  for (char16_t c : text) {
    key += static_cast<char>(c >> 8);
    key += static_cast<char>(c & 0xFF);
  }
  return key;
}

size_t Collation::SortKeyPrefix(std::u16string_view text, unsigned char* out,
                                size_t max_bytes) const {
  return SortKeyPrefix(Pieces(&text, 1), out, max_bytes);
}

size_t Collation::SortKeyPrefix(Pieces text, unsigned char* out, size_t max_bytes,
                                size_t* units_seen) const {
  PieceIterator iterator(text);
  if (units_seen) *units_seen = SIZE_MAX;  // until the collator is done
  uint32_t state[2] = {0, 0};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucol_nextSortKeyPart(impl_->collator->toUCollator(), iterator.get(), state, out,
                                         static_cast<int32_t>(max_bytes), &status);
  if (U_SUCCESS(status)) {
    if (units_seen) *units_seen = iterator.UnitsSeen();
    return static_cast<size_t>(n);
  }
  std::fill(out, out + max_bytes, 0);  // a prefix that decides nothing
  return max_bytes;
}

std::string EnvironmentLocale(const char* category) {
  for (const char* variable : {"LC_ALL", category, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

void Collation::SortNames(std::vector<std::string>& names) const {
  if (names.size() < 2) return;
  std::vector<std::pair<std::string, std::string*>> keyed;
  keyed.reserve(names.size());
  for (std::string& name : names) keyed.emplace_back(SortKey(Utf8ToUtf16(name)), &name);
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return *a.second < *b.second;
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (auto& [key, name] : keyed) sorted.push_back(std::move(*name));
  names = std::move(sorted);
}

}  // namespace quillane
