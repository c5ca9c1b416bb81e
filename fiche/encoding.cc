#include "fiche/encoding.h"

#include <unicode/ucnv.h>

#include <memory>
#include <new>

#include "platform/utf.h"

namespace quillane {

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// The converter `name`; null when ICU has none. An empty name would open ICU's
// default converter, and one holding a NUL would be cut at it; ICU refuses a
// name as long as UCNV_MAX_CONVERTER_NAME_LENGTH, which is never copied.
Converter Open(std::string_view name) {
  if (name.empty() || name.find('\0') != name.npos ||
      name.size() >= UCNV_MAX_CONVERTER_NAME_LENGTH) {
    return nullptr;
  }
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(std::string(name).c_str(), &status));
  return U_FAILURE(status) ? nullptr : std::move(converter);
}

// What the stop callback reports for a sequence that it has consumed.
bool IsBadSequence(UErrorCode status) {
  return status == U_INVALID_CHAR_FOUND || status == U_ILLEGAL_CHAR_FOUND ||
         status == U_TRUNCATED_CHAR_FOUND;
}

}  // namespace

std::string ConverterName(std::string_view name) {
  const Converter converter = Open(name);
  if (!converter) return {};
  UErrorCode status = U_ZERO_ERROR;
  const char* canonical = ucnv_getName(converter.get(), &status);
  return U_FAILURE(status) ? std::string() : std::string(canonical);
}

void AppendUtf8FromEncoding(std::string_view bytes, std::string_view name, std::string& out) {
  const Converter converter = Open(name);
  if (!converter) throw std::bad_alloc();  // REQUIRES said it exists: only memory lacks
  UErrorCode status = U_ZERO_ERROR;
  // Stopped at each bad sequence, which is then written as U+FFFD: a converter's
  // own substitute may be another character (U+001A).
  ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  constexpr size_t kPiece = 64 * 1024;
  std::u16string units(kPiece, u'\0');
  size_t kept = 0;  // a high surrogate whose low one comes with the next piece
  const char* source = bytes.data();
  const char* const limit = source + bytes.size();
  for (;;) {
    UChar* target = units.data() + kept;
    status = U_ZERO_ERROR;
    ucnv_toUnicode(converter.get(), &target, units.data() + units.size(), &source, limit, nullptr,
                   true, &status);
    size_t length = static_cast<size_t>(target - units.data());
    kept = 0;
    if (status == U_BUFFER_OVERFLOW_ERROR && length > 0 && (units[length - 1] & 0xFC00) == 0xD800) {
      kept = 1;
      --length;
    }
    AppendUtf8(std::u16string_view(units.data(), length), out);
    if (kept == 1) units[0] = units[length];
    if (status == U_BUFFER_OVERFLOW_ERROR) continue;
    if (IsBadSequence(status)) {
      out += "\xEF\xBF\xBD";
      continue;
    }
    if (U_FAILURE(status)) throw std::bad_alloc();
    return;
  }
}

}  // namespace quillane
