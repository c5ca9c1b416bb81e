#include "convert/xml_encoding.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "fiche/encoding.h"
#include "platform/utf.h"

namespace quillane {

namespace {

using namespace std::literals;

// The characters of XML markup that every encoding of a family writes with the
// same bytes, in ASCII and in EBCDIC (ibm-037, and the other EBCDIC pages alike).
constexpr std::string_view kMarkup =
    "\t\n\r <>?/=\"'&;-._:abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view kEbcdicMarkup =
    "\x05\x25\x0D\x40\x4C\x6E\x6F\x61\x7E\x7F\x7D\x50\x5E\x60\x4B\x6D\x7A"
    "\x81\x82\x83\x84\x85\x86\x87\x88\x89\x91\x92\x93\x94\x95\x96\x97\x98\x99"
    "\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9"
    "\xD1\xD2\xD3\xD4\xD5\xD6\xD7\xD8\xD9\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9"
    "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9";
constexpr std::string_view kEbcdicDefault = "ibm-037";

constexpr bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
constexpr bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The family of encodings that the first bytes show, and the byte order mark.
enum class Family { kAscii, kUtf16LE, kUtf16BE, kUtf32LE, kUtf32BE, kEbcdic };
struct Start {
  Family family;
  size_t byte_order_mark = 0;  // its length; none when 0
};

Start FindStart(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return {Family::kAscii, 3};
  // UTF-32 before UTF-16, whose marks start theirs.
  if (bytes.starts_with("\0\0\xFE\xFF"sv)) return {Family::kUtf32BE, 4};
  if (bytes.starts_with("\xFF\xFE\0\0"sv)) return {Family::kUtf32LE, 4};
  if (bytes.starts_with("\xFE\xFF")) return {Family::kUtf16BE, 2};
  if (bytes.starts_with("\xFF\xFE")) return {Family::kUtf16LE, 2};
  if (bytes.starts_with("\0\0\0<"sv)) return {Family::kUtf32BE};
  if (bytes.starts_with("<\0\0\0"sv)) return {Family::kUtf32LE};
  if (bytes.size() >= 2 && bytes[0] == '\0') return {Family::kUtf16BE};
  if (bytes.size() >= 2 && bytes[1] == '\0') return {Family::kUtf16LE};
  if (bytes.starts_with("\x4C\x6F\xA7\x94")) return {Family::kEbcdic};
  return {Family::kAscii};
}

// True when `text` opens with an XML declaration: "<?xml" and white space or
// "?" (not a processing instruction such as <?xml-stylesheet).
bool OpensDeclaration(std::string_view text) {
  return text.starts_with("<?xml") && text.size() > 5 && (IsXmlSpace(text[5]) || text[5] == '?');
}

// Counts the line ends (CR LF, CR, LF) of characters given one by one.
class LineEnds {
 public:
  void Add(char c) {
    if (c == '\r' || (c == '\n' && !after_cr_)) ++count_;
    after_cr_ = c == '\r';
  }
  void Add(std::string_view text) {
    for (const char c : text) Add(c);
  }
  size_t count() const { return count_; }

 private:
  size_t count_ = 0;
  bool after_cr_ = false;
};

// The XML declaration opening a text, perhaps after white space (where it is
// misplaced): it ends after the first "?>", or, when another "<" comes first
// (a "?" or a quote lost), before that "<". Its characters from "<?xml", as
// UTF-8 (its grammar is ASCII: in UTF-16 and UTF-32, each character that is
// not ASCII is the byte 0x80), none when the text opens with no declaration;
// the bytes it takes with the white space before it, and their line ends.
struct DeclarationText {
  std::string_view text;
  size_t bytes = 0;
  size_t line_ends = 0;
  bool misplaced = false;
};

// Where the declaration ends in a single-byte family, whose "<", "?" and ">"
// are `open`, `question` and `close`.
size_t SingleByteEnd(std::string_view bytes, char open, char question, char close) {
  const size_t next = std::min(bytes.find(open, 1), bytes.size());
  const size_t end = bytes.substr(0, next).find(std::string{question, close});
  return end == bytes.npos ? next : end + 2;
}

// In units of `width` bytes, little- or big-endian.
DeclarationText WideDeclaration(std::string_view bytes, size_t width, bool big_endian,
                                std::string& storage) {
  LineEnds line_ends;
  size_t lead = 0;  // the bytes of white space before it
  for (size_t at = 0; at + width <= bytes.size(); at += width) {
    char32_t unit = 0;
    for (size_t k = 0; k < width; ++k) {
      const auto byte = static_cast<unsigned char>(bytes[at + (big_endian ? k : width - 1 - k)]);
      unit = (unit << 8) | byte;
    }
    const char c = unit < 0x80 ? static_cast<char>(unit) : '\x80';
    line_ends.Add(c);
    if (storage.empty() && IsXmlSpace(c)) {
      lead = at + width;
      continue;
    }
    if (c == '<' && !storage.empty()) break;
    storage += c;
    // Past "<?xml" and the character after it, only a declaration is copied on.
    if (storage.size() == 6 && !OpensDeclaration(storage)) return {};
    if (storage.ends_with("?>")) break;
  }
  if (!OpensDeclaration(storage)) return {};
  return {storage, lead + storage.size() * width, line_ends.count(), lead > 0};
}

DeclarationText FindDeclaration(std::string_view bytes, Family family, std::string& storage) {
  switch (family) {
    case Family::kAscii: {
      const size_t lead = std::min(bytes.find_first_not_of(" \t\r\n"), bytes.size());
      const std::string_view text = bytes.substr(lead);
      if (!OpensDeclaration(text)) return {};
      const size_t end = SingleByteEnd(text, '<', '?', '>');
      LineEnds line_ends;
      line_ends.Add(bytes.substr(0, lead + end));
      return {text.substr(0, end), lead + end, line_ends.count(), lead > 0};
    }
    case Family::kEbcdic: {
      const size_t end = SingleByteEnd(bytes, '\x4C', '\x6F', '\x6E');
      AppendUtf8FromEncoding(bytes.substr(0, end), kEbcdicDefault, storage);
      if (!OpensDeclaration(storage)) return {};
      LineEnds line_ends;
      line_ends.Add(storage);
      return {storage, end, line_ends.count()};
    }
    case Family::kUtf16LE:
      return WideDeclaration(bytes, 2, false, storage);
    case Family::kUtf16BE:
      return WideDeclaration(bytes, 2, true, storage);
    case Family::kUtf32LE:
      return WideDeclaration(bytes, 4, false, storage);
    case Family::kUtf32BE:
      return WideDeclaration(bytes, 4, true, storage);
  }
  return {};
}

// What a well-formed declaration holds; nothing for any other text.
struct Declaration {
  std::string_view encoding;  // empty when it names none
};

// The characters of every value, as expat reads them.
bool IsValue(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '.' || c == '_' || c == '-';
  });
}

// XML 1.0's XMLDecl, as expat reads it, the whole of `text`.
std::optional<Declaration> ParseDeclaration(std::string_view text) {
  Declaration declaration;
  // What may come next: 0 version, 1 encoding or standalone, 2 standalone, 3 nothing.
  int stage = 0;
  size_t i = 5;  // past "<?xml"
  auto skip_space = [&] {
    const size_t from = i;
    while (i < text.size() && IsXmlSpace(text[i])) ++i;
    return i > from;
  };
  for (;;) {
    const bool spaced = skip_space();
    if (text.substr(i) == "?>") break;
    if (!spaced) return std::nullopt;
    const size_t name = i;
    while (i < text.size() && IsAsciiLetter(text[i])) ++i;
    const std::string_view key = text.substr(name, i - name);
    skip_space();
    if (key.empty() || i == text.size() || text[i] != '=') return std::nullopt;
    ++i;
    skip_space();
    if (i == text.size() || (text[i] != '"' && text[i] != '\'')) return std::nullopt;
    const size_t end = text.find(text[i], i + 1);
    if (end == text.npos) return std::nullopt;
    const std::string_view value = text.substr(i + 1, end - i - 1);
    if (!IsValue(value)) return std::nullopt;
    if (stage == 0 && key == "version") {
      stage = 1;
    } else if (stage == 1 && key == "encoding" && !value.empty() && IsAsciiLetter(value[0])) {
      declaration.encoding = value;
      stage = 2;
    } else if ((stage == 1 || stage == 2) && key == "standalone" &&
               (value == "yes" || value == "no")) {
      stage = 3;
    } else {
      return std::nullopt;
    }
    i = end + 1;
  }
  if (stage == 0) return std::nullopt;
  return declaration;
}

// True when the converter `name` reads `markup` as kMarkup.
bool ReadsMarkup(std::string_view name, std::string_view markup) {
  std::string text;
  AppendUtf8FromEncoding(markup, name, text);
  return text == kMarkup;
}

}  // namespace

XmlEncoding FindXmlEncoding(std::string_view bytes) {
  using Kind = XmlEncoding::Kind;
  const Start start = FindStart(bytes);
  std::string storage;
  const DeclarationText text =
      FindDeclaration(bytes.substr(start.byte_order_mark), start.family, storage);
  XmlEncoding encoding;
  encoding.skip = start.byte_order_mark + text.bytes;
  encoding.line_ends = text.line_ends;
  switch (start.family) {
    case Family::kAscii:
      break;
    case Family::kUtf16LE:
      encoding.kind = Kind::kUtf16LE;
      break;
    case Family::kUtf16BE:
      encoding.kind = Kind::kUtf16BE;
      break;
    case Family::kUtf32LE:
    case Family::kUtf32BE:
      encoding.kind = Kind::kConverter;
      encoding.converter = start.family == Family::kUtf32LE ? "UTF-32LE" : "UTF-32BE";
      break;
    case Family::kEbcdic:
      encoding.kind = Kind::kConverter;
      encoding.converter = kEbcdicDefault;
      encoding.nel_ends_lines = true;
      break;
  }
  if (text.text.empty()) return encoding;
  const std::optional<Declaration> declaration = ParseDeclaration(text.text);
  auto fail = [&](std::string cause) {
    encoding.failure = std::move(cause);
    if (start.family == Family::kAscii) {
      encoding.kind = Kind::kConverter;
      encoding.converter = "ISO-8859-1";  // every byte a character
    }
    return encoding;
  };
  // XML's own words for it, as expat gives them.
  if (text.misplaced) return fail("XML or text declaration not at start of entity");
  if (!declaration) return fail("XML declaration not well-formed");
  // Past a byte order mark, and in UTF-16 or UTF-32, the name is not needed.
  const bool named_by_bytes = start.family != Family::kAscii && start.family != Family::kEbcdic;
  if (start.byte_order_mark > 0 || named_by_bytes || declaration->encoding.empty()) {
    return encoding;
  }
  const std::string_view name = declaration->encoding;
  const std::string converter = ConverterName(name);
  if (converter.empty()) return fail("unknown encoding \"" + ShownName(name) + "\"");
  const bool ebcdic = start.family == Family::kEbcdic;
  if (!ReadsMarkup(name, ebcdic ? kEbcdicMarkup : kMarkup)) {
    return fail("encoding \"" + ShownName(name) + "\" does not match the " +
                (ebcdic ? "EBCDIC" : "8-bit") + " bytes");
  }
  if (converter != "UTF-8") {
    encoding.kind = Kind::kConverter;
    encoding.converter = name;
  }
  return encoding;
}

}  // namespace quillane
