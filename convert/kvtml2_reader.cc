#include "convert/kvtml2_reader.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "convert/xml_encoding.h"
#include "fiche/encoding.h"
#include "platform/error.h"
#include "platform/memory_budget.h"
#include "platform/utf.h"

namespace quillane {

namespace {

// Expat 2.5 scans an unfinished token again from its start at every call, so
// chunks that double in size keep the scans of any token within about twice
// its length. A call takes an int length: chunks stop doubling at 1 GiB.
constexpr size_t kFirstChunk = 64 * 1024;
constexpr size_t kLargestChunk = size_t{1} << 30;
constexpr char16_t kLineSeparator = u'\u2028';

constexpr bool IsXmlSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// `bytes` in the encoding `name` as UTF-8: an ANSI code page as the code page
// reads it (every byte of a single-byte page kept, as on Win32), any other
// encoding through its converter.
std::string Utf8FromEncoding(std::string_view bytes, const std::string& name) {
  std::string utf8;
  if (CodePage::Classify(name) == CodePageKind::kAnsi) {
    CodePage::Open(name).AppendUtf8FromAnsi(bytes, utf8);
  } else {
    AppendUtf8FromEncoding(bytes, name, utf8);
  }
  return utf8;
}

// EBCDIC's line end NL, U+0085 in `utf8`, as LF.
void NelToLineFeed(std::string& utf8) {
  size_t kept = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\xC2' && i + 1 < utf8.size() && utf8[i + 1] == '\x85') {
      utf8[kept++] = '\n';
      ++i;
    } else {
      utf8[kept++] = utf8[i];
    }
  }
  utf8.resize(kept);
}

// A fiche line from an XML text: leading and trailing white space removed, each
// inner line end (CR LF, CR, LF, U+2028) one space.
std::u16string FicheText(std::string_view utf8) {
  const std::u16string text = Utf8ToUtf16(utf8);
  auto is_blank = [](char16_t c) { return IsXmlSpace(c) || c == kLineSeparator; };
  const auto first = std::find_if_not(text.begin(), text.end(), is_blank);
  const auto last = std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), is_blank);
  std::u16string line;
  for (auto it = first; it != last.base(); ++it) {
    if (*it == u'\r' && it + 1 != last.base() && it[1] == u'\n') continue;  // CR LF: one space
    line += (*it == u'\r' || *it == u'\n' || *it == kLineSeparator) ? u' ' : *it;
  }
  return line;
}

// The value of the attribute `name` in expat's name, value, ..., null list.
std::optional<std::string_view> Attribute(const XML_Char** attributes, std::string_view name) {
  for (; attributes[0] != nullptr; attributes += 2) {
    if (std::string_view(attributes[0]) == name) return attributes[1];
  }
  return std::nullopt;
}

// True when the root's attributes hold version="2" or "2.<anything>".
bool IsVersion2(const XML_Char** attributes) {
  const std::optional<std::string_view> version = Attribute(attributes, "version");
  return version && (*version == "2" || version->starts_with("2."));
}

// A decimal id attribute ("0", "12"); nothing for any other value.
std::optional<uint64_t> ParseId(const XML_Char** attributes) {
  const std::optional<std::string_view> value = Attribute(attributes, "id");
  uint64_t id = 0;
  if (!value || value->empty()) return std::nullopt;
  const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), id);
  if (error != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return id;
}

// Where an open element stands on the paths the reader takes texts from.
enum class Role {
  kOther,
  kRoot,         // <kvtml version="2...">
  kInformation,  // <kvtml><information>
  kTitle,        // ... <information><title>
  kIdentifiers,  // <kvtml><identifiers>
  kIdentifier,   // ... <identifiers><identifier id>
  kEntries,      // <kvtml><entries>
  kEntry,        // ... <entries><entry>
  kTranslation,  // ... <entry><translation id>
  kText,         // ... <translation><text>
};

Role ChildRole(Role parent, std::string_view name) {
  switch (parent) {
    case Role::kRoot:
      if (name == "information") return Role::kInformation;
      if (name == "identifiers") return Role::kIdentifiers;
      if (name == "entries") return Role::kEntries;
      break;
    case Role::kInformation:
      if (name == "title") return Role::kTitle;
      break;
    case Role::kIdentifiers:
      if (name == "identifier") return Role::kIdentifier;
      break;
    case Role::kEntries:
      if (name == "entry") return Role::kEntry;
      break;
    case Role::kEntry:
      if (name == "translation") return Role::kTranslation;
      break;
    case Role::kTranslation:
      if (name == "text") return Role::kText;
      break;
    default:
      break;
  }
  return Role::kOther;
}

struct Translation {
  std::optional<uint64_t> id;
  std::optional<std::string> text;  // UTF-8, the first direct <text> child
};
using Entry = std::vector<Translation>;

// One streaming parse of a KVTML document, which stops at the root of a file
// that is not version 2. Expat calls the handlers from C code, so they never
// throw: a failure stops the parser and is thrown by Parse once expat has
// returned.
class Kvtml2Parser {
 public:
  // `encoding`: the one to read the bytes in ("UTF-8", "UTF-16LE" or
  // "UTF-16BE"). `lines_before`: the line ends of the file before the bytes
  // parsed (its XML declaration's), added to every line number.
  // `declaration_failure`: when not empty, why the file's XML declaration makes
  // it unreadable; a version 2 root then fails with it.
  // `memory`: where what the parse holds is reserved (none: no limit).
  Kvtml2Parser(const std::string& path, const char* encoding, size_t lines_before,
               std::string declaration_failure, MemoryRoom* memory)
      : path_(path),
        parser_(XML_ParserCreate(encoding)),
        lines_before_(lines_before),
        declaration_failure_(std::move(declaration_failure)),
        reservation_(memory) {
    if (parser_ == nullptr) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnCharacters);
    // No entity is ever declared or expanded: this alone rules out entity
    // blow-ups and external entities. External DTDs are never read, since
    // parameter entity parsing keeps expat's default (never).
    XML_SetEntityDeclHandler(parser_, OnEntityDeclaration);
    XML_SetSkippedEntityHandler(parser_, OnSkippedEntity);
  }
  ~Kvtml2Parser() { XML_ParserFree(parser_); }
  Kvtml2Parser(const Kvtml2Parser&) = delete;
  Kvtml2Parser& operator=(const Kvtml2Parser&) = delete;

  // Parses the whole document. False when it is not version 2: not XML up to
  // its root, or another root. Throws for a version 2 document that cannot be
  // read.
  bool Parse(std::string_view bytes) {
    for (size_t chunk = kFirstChunk;; chunk = std::min(2 * chunk, kLargestChunk)) {
      const size_t size = std::min(bytes.size(), chunk);
      const bool last = size == bytes.size();
      if (XML_Parse(parser_, bytes.data(), static_cast<int>(size), last) != XML_STATUS_OK) {
        if (exception_) std::rethrow_exception(exception_);
        if (!version2_) return false;
        if (!failure_.empty()) throw Unreadable(failure_line_, failure_);
        throw Unreadable(Line(), XML_ErrorString(XML_GetErrorCode(parser_)));
      }
      if (last) break;
      bytes.remove_prefix(size);
    }
    if (!has_entries_) throw Unreadable(end_line_, "no <entries> element");
    // The fiche: two lines an entry, each at most two bytes a byte of its
    // text, in buffers that may double as they grow.
    size_t text_bytes = title_ ? title_->size() : 0, lines = 1;
    for (const Entry& entry : entries_) {
      for (const Translation& translation : entry) {
        if (translation.text) text_bytes += translation.text->size();
      }
      lines += 2;
    }
    Hold(4 * text_bytes + 2 * lines * (sizeof(size_t) + sizeof(char16_t)));
    return true;
  }

  // The fiche of the whole document; REQUIRES: Parse returned true.
  FicheLines Fiche(const CodePage& code_page) const {
    FicheLines fiche;
    const std::u16string title = FicheText(title_.value_or(""));
    fiche.Append(title.empty() ? u"Sans titre" : title);

    std::vector<uint64_t> ids = identifiers_;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const uint64_t term_id = ids.empty() ? 0 : ids[0];
    std::optional<uint64_t> translation_id;
    if (ids.size() >= 2) {
      translation_id = ids[1];
    } else if (term_id != 1) {
      translation_id = 1;
    }

    auto text_of = [&](const Entry& entry, std::optional<uint64_t> id) -> std::u16string {
      if (!id) return u"";
      for (const Translation& translation : entry) {
        if (translation.id != id) continue;
        return code_page.FromAnsi(code_page.ToAnsi(FicheText(translation.text.value_or(""))));
      }
      return u"";
    };
    for (const Entry& entry : entries_) {
      fiche.Append(text_of(entry, term_id));
      fiche.Append(text_of(entry, translation_id));
    }
    return fiche;
  }

 private:
  // The file's line that the parser is on.
  XML_Size Line() const { return XML_GetCurrentLineNumber(parser_) + lines_before_; }

  Error Unreadable(XML_Size line, std::string_view message) const {
    return Error("Fichier KVTML illisible / Unreadable KVTML file: " + ValidUtf8(path_) +
                 " (line " + std::to_string(line) + ": " + std::string(message) + ")");
  }

  // Records the first failure and stops; before the root, the parse goes on to
  // the root, which decides whether the failure counts.
  void Fail(std::string_view message) {
    if (failure_.empty() && !exception_) {
      failure_ = message;
      failure_line_ = Line();
    }
    if (version2_) XML_StopParser(parser_, XML_FALSE);
  }

  // Reserves `bytes` more for what the parse holds, a MiB at a time at least,
  // what was reserved before being taken by now; std::bad_alloc when they do
  // not fit.
  void Hold(size_t bytes) {
    constexpr size_t kStep = size_t{1} << 20;
    held_ += bytes;
    if (held_ <= reserved_) return;
    reservation_.Settle();
    const size_t step = std::max(held_ - reserved_, kStep);
    if (!reservation_.Add(step)) throw std::bad_alloc();
    reserved_ += step;
  }
  // Reserves the buffer that `v` takes when it next grows, before it does.
  template <typename V>
  void Grow(const V& v) {
    if (v.size() == v.capacity()) Hold(std::max<size_t>(2 * v.capacity(), 1) * sizeof(v[0]));
  }

  // Runs a handler's work, turning an exception (out of memory) into a stop.
  template <typename Work>
  static void Guarded(void* data, Work work) {
    auto* self = static_cast<Kvtml2Parser*>(data);
    try {
      work(*self);
    } catch (...) {
      if (!self->exception_) self->exception_ = std::current_exception();
      XML_StopParser(self->parser_, XML_FALSE);
    }
  }

  static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
    Guarded(data, [&](Kvtml2Parser& self) { self.Start(name, attributes); });
  }
  static void XMLCALL OnEnd(void* data, const XML_Char*) {
    Guarded(data, [&](Kvtml2Parser& self) { self.End(); });
  }
  static void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
    Guarded(data, [&](Kvtml2Parser& self) {
      if (self.roles_.back() == Role::kTitle || self.roles_.back() == Role::kText) {
        self.Hold(2 * static_cast<size_t>(length));  // a string may double as it grows
        self.text_.append(text, static_cast<size_t>(length));
      }
    });
  }
  static void XMLCALL OnEntityDeclaration(void* data, const XML_Char*, int, const XML_Char*, int,
                                          const XML_Char*, const XML_Char*, const XML_Char*,
                                          const XML_Char*) {
    static_cast<Kvtml2Parser*>(data)->Fail("entity declaration not allowed");
  }
  static void XMLCALL OnSkippedEntity(void* data, const XML_Char*, int) {
    static_cast<Kvtml2Parser*>(data)->Fail(XML_ErrorString(XML_ERROR_UNDEFINED_ENTITY));
  }

  void Start(std::string_view name, const XML_Char** attributes) {
    if (roles_.empty()) {
      version2_ = name == "kvtml" && IsVersion2(attributes);
      Grow(roles_);
      roles_.push_back(version2_ ? Role::kRoot : Role::kOther);
      if (version2_ && !declaration_failure_.empty() && failure_.empty()) {
        failure_ = declaration_failure_;
        failure_line_ = 1;  // the XML declaration's
      }
      // Only a version 2 root goes on, and only when nothing before it failed.
      if (!version2_ || !failure_.empty()) XML_StopParser(parser_, XML_FALSE);
      return;
    }
    const Role role = ChildRole(roles_.back(), name);
    Grow(roles_);
    roles_.push_back(role);
    switch (role) {
      case Role::kTitle:
      case Role::kText:
        text_.clear();
        break;
      case Role::kIdentifier:
        if (const auto id = ParseId(attributes)) {
          Grow(identifiers_);
          identifiers_.push_back(*id);
        }
        break;
      case Role::kEntries:
        has_entries_ = true;
        break;
      case Role::kEntry:
        Grow(entries_);
        entries_.emplace_back();
        break;
      case Role::kTranslation:
        Grow(entries_.back());
        entries_.back().push_back({ParseId(attributes), std::nullopt});
        break;
      default:
        break;
    }
  }

  void End() {
    const Role role = roles_.back();
    roles_.pop_back();
    if (roles_.empty()) end_line_ = Line();
    if (role == Role::kTitle && !title_) title_ = std::move(text_);
    if (role == Role::kText && !entries_.back().back().text) {
      entries_.back().back().text = std::move(text_);
    }
  }

  const std::string path_;
  const XML_Parser parser_;
  const size_t lines_before_;
  const std::string declaration_failure_;
  bool version2_ = false;    // the root is a version 2 <kvtml>
  std::vector<Role> roles_;  // of the open elements, the root first
  std::string text_;         // the character data of the open title or text
  std::optional<std::string> title_;
  std::vector<uint64_t> identifiers_;
  std::vector<Entry> entries_;
  bool has_entries_ = false;
  XML_Size end_line_ = 0;  // the line of the root's end tag
  // What the parse and its fiche hold, reserved ahead.
  MemoryReservation reservation_;
  size_t held_ = 0, reserved_ = 0;

  // The first failure met by a handler.
  std::string failure_;
  XML_Size failure_line_ = 0;
  std::exception_ptr exception_;
};

}  // namespace

std::optional<FicheLines> ReadKvtmlVersion2(std::string_view bytes, const std::string& path,
                                            const CodePage& code_page, bool& read_as_code_page,
                                            MemoryRoom* memory) {
  using Kind = XmlEncoding::Kind;
  read_as_code_page = false;
  const XmlEncoding encoding = FindXmlEncoding(bytes);
  // The parser never sees the byte order mark or the declaration; it reads
  // UTF-16 itself, every other text as UTF-8.
  bytes.remove_prefix(encoding.skip);
  std::string transcoded;
  bool mislabelled = false;
  const char* parser_encoding = "UTF-8";
  switch (encoding.kind) {
    case Kind::kUtf8:
      // Never guessed from expat's "invalid token", which plain syntax errors give too.
      mislabelled = !IsValidUtf8(bytes);
      if (mislabelled) {
        code_page.AppendUtf8FromAnsi(bytes, transcoded);
        bytes = transcoded;
      }
      break;
    case Kind::kUtf16LE:
    case Kind::kUtf16BE:
      parser_encoding = encoding.kind == Kind::kUtf16BE ? "UTF-16BE" : "UTF-16LE";
      break;
    case Kind::kConverter:
      transcoded = Utf8FromEncoding(bytes, encoding.converter);
      if (encoding.nel_ends_lines) NelToLineFeed(transcoded);
      bytes = transcoded;
      break;
  }
  Kvtml2Parser parser(path, parser_encoding, encoding.line_ends, encoding.failure, memory);
  if (!parser.Parse(bytes)) return std::nullopt;
  read_as_code_page = mislabelled;
  return parser.Fiche(code_page);
}

}  // namespace quillane
