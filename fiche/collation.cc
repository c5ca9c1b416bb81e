#include "fiche/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/ucol.h>
#include <unicode/uiter.h>

#include <algorithm>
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

int Collation::Compare(std::u16string_view a, std::u16string_view b) const {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r = impl_->collator->compare(
      a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()), status);
  if (r != UCOL_EQUAL) return r;
  return a.compare(b);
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
  UCharIterator iterator;
  uiter_setString(&iterator, text.data(), static_cast<int32_t>(text.size()));
  uint32_t state[2] = {0, 0};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t n = ucol_nextSortKeyPart(impl_->collator->toUCollator(), &iterator, state, out,
                                         static_cast<int32_t>(max_bytes), &status);
  if (U_SUCCESS(status)) return static_cast<size_t>(n);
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
