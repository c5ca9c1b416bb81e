#include "fiche/code_page.h"

#include <unicode/normalizer2.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <vector>

#include "fiche/nfc.h"
#include "platform/error.h"
#include "platform/utf.h"

namespace quillane {

namespace {

constexpr unsigned char kQuestionMark = '?';

bool IsSurrogate(char16_t c) { return (c & 0xF800) == 0xD800; }
bool IsHighSurrogate(char16_t c) { return (c & 0xFC00) == 0xD800; }
bool IsLowSurrogate(char16_t c) { return (c & 0xFC00) == 0xDC00; }

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

enum class Decoded { kChar, kLead, kNone };

// Decodes one complete byte sequence into exactly one UTF-16 unit, or says why not.
Decoded DecodeOne(UConverter* cnv, const char* bytes, int32_t length, char16_t& unit) {
  UErrorCode status = U_ZERO_ERROR;
  UChar out[4];
  int32_t n = ucnv_toUChars(cnv, out, 4, bytes, length, &status);
  if (status == U_TRUNCATED_CHAR_FOUND) return Decoded::kLead;
  if (U_FAILURE(status) || n != 1) return Decoded::kNone;
  unit = out[0];
  return Decoded::kChar;
}

// Opens the converter `name`; null when ICU has none of that name. An empty name
// would open ICU's default converter, and one holding a NUL would be cut at it:
// neither names a converter.
Converter OpenConverter(const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  Converter cnv(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status)) return nullptr;
  status = U_ZERO_ERROR;
  ucnv_setToUCallBack(cnv.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  return cnv;
}

// The test of CodePage::Classify for an open converter.
bool IsAnsi(UConverter* cnv) {
  switch (ucnv_getType(cnv)) {
    case UCNV_SBCS:
    case UCNV_LATIN_1:
    case UCNV_DBCS:
    case UCNV_MBCS:
      break;
    default:
      return false;
  }
  if (ucnv_getMaxCharSize(cnv) > 2) return false;
  for (int b = 0; b < 0x80; ++b) {
    if ((b < 0x20 || b == 0x7F) && b != '\t' && b != '\n' && b != '\r') continue;
    const char byte = static_cast<char>(b);
    char16_t unit;
    if (DecodeOne(cnv, &byte, 1, unit) != Decoded::kChar || unit != b) return false;
  }
  return true;
}

// Runs `convert` on `text`, then, when it met a unit that may compose (it
// returns true) and the text is not in NFC, again on the composed text: text
// already in NFC, the usual case, is converted once, with no other pass.
template <typename Convert>
void InNfc(std::u16string_view text, Convert convert) {
  if (convert(text) && !IsQuickNfc(text)) convert(ComposeNfc(text));
}

}  // namespace

CodePageKind CodePage::Classify(std::string_view name) {
  const Converter cnv = OpenConverter(std::string(name));
  if (!cnv) return CodePageKind::kUnknown;
  return IsAnsi(cnv.get()) ? CodePageKind::kAnsi : CodePageKind::kNotAnsi;
}

// An ANSI character is held as a code: the byte for a single-byte character, the
// lead byte * 256 + the trail byte for a pair (always above 0xFF).
struct CodePage::Tables {
  std::string name;
  bool double_byte = false;
  std::array<bool, 256> lead{};
  std::vector<char16_t> from_code;   // ANSI code -> unit (U+FFFD when none)
  std::vector<uint16_t> to_code;     // unit -> ANSI code (exact or substitute)
  std::vector<uint16_t> upper_code;  // ANSI code -> upper-case ANSI code
  // Single-byte pages: unit -> upper byte, or byte, and kNotOneCharacter.
  std::vector<uint16_t> to_upper_byte;
  std::vector<uint16_t> to_byte;
};

CodePage CodePage::Open(std::string_view name) {
  const std::string name_text(name);
  const Converter cnv = OpenConverter(name_text);
  if (!cnv) throw Error("Page de code inconnue / Unknown code page: " + name_text);
  if (!IsAnsi(cnv.get())) {
    throw Error("Page de code non ANSI / Not an ANSI code page: " + name_text);
  }
  const int8_t max_size = ucnv_getMaxCharSize(cnv.get());
  UErrorCode status = U_ZERO_ERROR;

  auto t = std::make_shared<Tables>();
  t->name = name_text;
  t->double_byte = max_size == 2;
  t->from_code.assign(65536, 0xFFFD);
  t->to_code.assign(65536, 0);
  std::vector<bool> has(65536, false);
  std::vector<uint16_t> codes;  // every ANSI code that has a character, ascending

  auto add = [&](uint16_t code, char16_t unit) {
    t->from_code[code] = unit;
    codes.push_back(code);
    if (!has[unit] && !IsSurrogate(unit)) {
      has[unit] = true;
      t->to_code[unit] = code;
    }
  };
  std::vector<int> byte_without_char;
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    char16_t unit;
    switch (DecodeOne(cnv.get(), &byte, 1, unit)) {
      case Decoded::kChar:
        add(b, unit);
        break;
      case Decoded::kLead:
        if (t->double_byte) t->lead[b] = true;
        break;
      case Decoded::kNone:
        byte_without_char.push_back(b);
        break;
    }
  }
  // As on Win32, a byte without a character stands for the code point of its value.
  for (int b : byte_without_char) {
    if (!has[b]) add(b, static_cast<char16_t>(b));
  }
  if (t->double_byte) {
    for (int lead = 0; lead < 256; ++lead) {
      if (!t->lead[lead]) continue;
      for (int trail = 0; trail < 256; ++trail) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char16_t unit;
        if (DecodeOne(cnv.get(), pair, 2, unit) == Decoded::kChar) add(lead * 256 + trail, unit);
      }
    }
  }

  // Characters the code page lacks: the base letter of the canonical decomposition, else "?".
  status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  for (int u = 0; u < 65536; ++u) {
    if (has[u]) continue;
    uint16_t code = kQuestionMark;
    icu::UnicodeString decomposition;
    if (!IsSurrogate(static_cast<char16_t>(u)) && nfd &&
        nfd->getDecomposition(static_cast<UChar32>(u), decomposition)) {
      const UChar32 base = decomposition.char32At(0);
      if (base >= 0 && base < 65536 && has[base]) code = t->to_code[base];
    }
    t->to_code[u] = code;
  }

  // Upper case: a change is kept only when the upper-case letter is an exact
  // character of the page with the same length.
  t->upper_code.resize(65536);
  for (int c = 0; c < 65536; ++c) t->upper_code[c] = static_cast<uint16_t>(c);
  for (uint16_t code : codes) {
    const UChar unit = t->from_code[code];
    UChar upper[4];
    status = U_ZERO_ERROR;
    // "": the root rules, never those of the default locale.
    const int32_t n = u_strToUpper(upper, 4, &unit, 1, "", &status);
    if (U_FAILURE(status) || n != 1 || upper[0] == unit || !has[upper[0]]) continue;
    const uint16_t upper_code = t->to_code[upper[0]];
    if ((upper_code > 0xFF) == (code > 0xFF)) t->upper_code[code] = upper_code;
  }
  if (!t->double_byte) {
    const std::array<bool, 0x10000>& starters = NfcStarters();
    t->to_upper_byte.resize(65536);
    t->to_byte.resize(65536);
    for (int u = 0; u < 65536; ++u) {
      const bool surrogate = IsSurrogate(static_cast<char16_t>(u));
      const uint16_t mark = starters[u] ? 0 : kNotOneCharacter;
      const uint16_t byte = surrogate ? kQuestionMark : static_cast<uint8_t>(t->to_code[u]);
      t->to_byte[u] = byte | mark;
      t->to_upper_byte[u] =
          (surrogate ? kQuestionMark : static_cast<uint8_t>(t->upper_code[byte])) | mark;
    }
  }
  return CodePage(std::move(t));
}

const CodePage& CodePage::Windows1252() {
  static const CodePage page = Open("windows-1252");
  return page;
}

const std::string& CodePage::name() const { return tables_->name; }
bool CodePage::IsDoubleByte() const { return tables_->double_byte; }
bool CodePage::IsLeadByte(unsigned char byte) const { return tables_->lead[byte]; }

const uint16_t* CodePage::SingleByteUpperTable() const {
  return tables_->double_byte ? nullptr : tables_->to_upper_byte.data();
}

std::string CodePage::ToAnsi(std::u16string_view text) const {
  std::string out;
  ToAnsi(text, out);
  return out;
}

void CodePage::ToAnsi(std::u16string_view text, std::string& out) const {
  // In a single-byte page, text without a unit that may compose or that is
  // not one character converts unit by unit, with no other pass.
  if (!tables_->double_byte) {
    const uint16_t* bytes = tables_->to_byte.data();
    out.resize(text.size());
    uint16_t marks = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      marks |= bytes[text[i]];
      out[i] = static_cast<char>(bytes[text[i]]);
    }
    if ((marks & kNotOneCharacter) == 0) return;
  }
  InNfc(text, [&](std::u16string_view nfc) { return ToAnsiAsItIs(nfc, out); });
}

bool CodePage::ToAnsiAsItIs(std::u16string_view text, std::string& out) const {
  const Tables& t = *tables_;
  out.resize(text.size() * (t.double_byte ? 2 : 1));
  size_t j = 0;
  bool may_compose = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    may_compose |= c >= kFirstUnitThatMayCompose;
    if (IsSurrogate(c)) {
      if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
      out[j++] = kQuestionMark;
      continue;
    }
    const uint16_t code = t.to_code[c];
    if (code > 0xFF) out[j++] = static_cast<char>(code >> 8);
    out[j++] = static_cast<char>(code & 0xFF);
  }
  out.resize(j);
  return may_compose;
}

std::u16string CodePage::FromAnsi(std::string_view ansi) const {
  std::u16string out;
  FromAnsi(ansi, out);
  return out;
}

void CodePage::FromAnsi(std::string_view ansi, std::u16string& out) const {
  out.resize(ansi.size());
  out.resize(FromAnsi(ansi, out.data()));
}

size_t CodePage::FromAnsi(std::string_view ansi, char16_t* out) const {
  const Tables& t = *tables_;
  if (!t.double_byte) {  // a byte a unit: no pair to look for
    const char16_t* from_byte = t.from_code.data();
    for (size_t i = 0; i < ansi.size(); ++i)
      out[i] = from_byte[static_cast<unsigned char>(ansi[i])];
    return ansi.size();
  }
  size_t j = 0;
  for (size_t i = 0; i < ansi.size(); ++i) {
    unsigned code = static_cast<unsigned char>(ansi[i]);
    if (t.lead[code]) {
      if (i + 1 == ansi.size()) {
        out[j++] = 0xFFFD;
        break;
      }
      code = code * 256 + static_cast<unsigned char>(ansi[++i]);
    }
    out[j++] = t.from_code[code];
  }
  return j;
}

void CodePage::AppendUtf8FromAnsi(std::string_view ansi, std::string& out) const {
  constexpr size_t kPiece = 64 * 1024;
  std::u16string units;
  while (!ansi.empty()) {
    size_t size = std::min(kPiece, ansi.size());
    if (tables_->double_byte) {  // a piece never ends between the two bytes of a pair
      size = 0;
      while (size < kPiece && size < ansi.size()) {
        size += tables_->lead[static_cast<unsigned char>(ansi[size])] ? 2 : 1;
      }
      size = std::min(size, ansi.size());
    }
    FromAnsi(ansi.substr(0, size), units);
    AppendUtf8(units, out);
    ansi.remove_prefix(size);
  }
}

void CodePage::UpperCase(std::string& ansi) const {
  const Tables& t = *tables_;
  for (size_t i = 0; i < ansi.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(ansi[i]);
    if (t.lead[byte]) {
      if (i + 1 == ansi.size()) break;
      const unsigned code = byte * 256 + static_cast<unsigned char>(ansi[i + 1]);
      const uint16_t upper = t.upper_code[code];
      ansi[i] = static_cast<char>(upper >> 8);
      ansi[++i] = static_cast<char>(upper & 0xFF);
    } else {
      ansi[i] = static_cast<char>(t.upper_code[byte]);
    }
  }
}

void CodePage::ToAnsiUpper(std::u16string_view text, std::string& out) const {
  const Tables& t = *tables_;
  if (t.double_byte) {
    ToAnsi(text, out);
    UpperCase(out);
    return;
  }
  const uint16_t* table = t.to_upper_byte.data();
  InNfc(text, [&](std::u16string_view nfc) {
    out.resize(nfc.size());
    size_t j = 0;
    unsigned marks = 0;
    for (size_t i = 0; i < nfc.size(); ++i) {
      const char16_t c = nfc[i];
      if (IsHighSurrogate(c) && i + 1 < nfc.size() && IsLowSurrogate(nfc[i + 1])) ++i;
      marks |= table[c];
      out[j++] = static_cast<char>(table[c]);
    }
    out.resize(j);
    return (marks & kNotOneCharacter) != 0;
  });
}

std::string CodePage::ToAnsiUpper(std::u16string_view text) const {
  std::string out;
  ToAnsiUpper(text, out);
  return out;
}

}  // namespace quillane
