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

#include "platform/error.h"
#include "platform/read_file.h"
#include "platform/utf.h"

namespace quillane {

namespace {

constexpr size_t kVersionScanLines = 50;
constexpr size_t kChunkSize = 64 * 1024;
constexpr char16_t kLineSeparator = u'\u2028';

bool IsXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The offset of the first "<kvtml" in `line` that is the whole tag name, or npos.
size_t FindKvtmlTag(std::u16string_view line) {
  constexpr std::u16string_view kOpen = u"<kvtml";
  for (size_t at = line.find(kOpen); at != line.npos; at = line.find(kOpen, at + 1)) {
    const size_t next = at + kOpen.size();
    if (next == line.size() || IsXmlSpace(line[next]) || line[next] == u'>' || line[next] == u'/') {
      return at;
    }
  }
  return line.npos;
}

// True when `tag` holds a version attribute whose value is 2 or starts with "2.".
bool HasVersion2(std::u16string_view tag) {
  constexpr std::u16string_view kName = u"version";
  for (size_t at = tag.find(kName); at != tag.npos; at = tag.find(kName, at + 1)) {
    if (at == 0 || !IsXmlSpace(tag[at - 1])) continue;
    size_t i = at + kName.size();
    while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    if (i == tag.size() || tag[i] != u'=') continue;
    ++i;
    while (i < tag.size() && IsXmlSpace(tag[i])) ++i;
    if (i + 2 >= tag.size() || (tag[i] != u'"' && tag[i] != u'\'')) continue;
    const char16_t quote = tag[i];
    if (tag[i + 1] == u'2' && (tag[i + 2] == u'.' || tag[i + 2] == quote)) return true;
  }
  return false;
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

// A decimal id attribute ("0", "12"); nothing for any other value.
std::optional<uint64_t> ParseId(const XML_Char** attributes) {
  for (; attributes[0] != nullptr; attributes += 2) {
    if (std::string_view(attributes[0]) != "id") continue;
    const std::string_view value = attributes[1];
    uint64_t id = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), id);
    if (value.empty() || error != std::errc() || end != value.data() + value.size()) break;
    return id;
  }
  return std::nullopt;
}

// Where an open element stands on the paths the reader takes texts from.
enum class Role {
  kOther,
  kRoot,         // <kvtml>
  kInformation,  // <kvtml><information>
  kTitle,        // ... <information><title>
  kIdentifiers,  // <kvtml><identifiers>
  kIdentifier,   // ... <identifiers><identifier id>
  kEntries,      // <kvtml><entries>
  kEntry,        // ... <entries><entry>
  kTranslation,  // ... <entry><translation id>
  kText,         // ... <translation><text>
};

Role ChildRole(std::optional<Role> parent, std::string_view name) {
  if (!parent) return name == "kvtml" ? Role::kRoot : Role::kOther;
  switch (*parent) {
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

// One streaming parse of a KVTML version 2 document. Expat calls the handlers
// from C code, so they never throw: a failure stops the parser and is thrown by
// Parse once expat has returned.
class Kvtml2Parser {
 public:
  explicit Kvtml2Parser(const std::string& path) : path_(path), parser_(XML_ParserCreate(nullptr)) {
    if (parser_ == nullptr) throw std::bad_alloc();
    XML_SetUserData(parser_, this);
    XML_SetElementHandler(parser_, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser_, OnCharacters);
    // No entity is ever declared or expanded: this alone rules out entity
    // blow-ups and external entities. External DTDs are never read, since
    // parameter entity parsing keeps expat's default (never).
    XML_SetEntityDeclHandler(parser_, OnEntityDeclaration);
    XML_SetSkippedEntityHandler(parser_, OnSkippedEntity);
    XML_SetUnknownEncodingHandler(parser_, OnUnknownEncoding, this);
  }
  ~Kvtml2Parser() { XML_ParserFree(parser_); }
  Kvtml2Parser(const Kvtml2Parser&) = delete;
  Kvtml2Parser& operator=(const Kvtml2Parser&) = delete;

  // Parses the next bytes of the document; `last` for the final ones.
  void Parse(std::string_view bytes, bool last) {
    do {
      const size_t size = std::min(bytes.size(), kChunkSize);
      const bool final = last && size == bytes.size();
      if (XML_Parse(parser_, bytes.data(), static_cast<int>(size), final) != XML_STATUS_OK) {
        if (exception_) std::rethrow_exception(exception_);
        if (!failure_.empty()) throw Unreadable(failure_line_, failure_);
        throw Unreadable(XML_GetCurrentLineNumber(parser_),
                         XML_ErrorString(XML_GetErrorCode(parser_)));
      }
      bytes.remove_prefix(size);
    } while (!bytes.empty());
    if (last && !has_entries_) throw Unreadable(end_line_, "no <entries> element");
  }

  // The fiche of the whole document; REQUIRES: Parse(..., true) succeeded.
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
  Error Unreadable(XML_Size line, std::string_view message) const {
    return Error("Fichier KVTML illisible / Unreadable KVTML file: " + ValidUtf8(path_) +
                 " (line " + std::to_string(line) + ": " + std::string(message) + ")");
  }

  void Fail(std::string_view message) {
    if (failure_.empty() && !exception_) {
      failure_ = message;
      failure_line_ = XML_GetCurrentLineNumber(parser_);
    }
    XML_StopParser(parser_, XML_FALSE);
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

  // Encodings that expat does not know itself: any single-byte code page.
  static int XMLCALL OnUnknownEncoding(void* data, const XML_Char* name, XML_Encoding* info) {
    int status = XML_STATUS_ERROR;
    Guarded(data, [&](Kvtml2Parser&) {
      try {
        const CodePage page = CodePage::Open(name);
        if (page.IsDoubleByte()) return;
        for (int byte = 0; byte < 256; ++byte) {
          info->map[byte] = page.FromAnsi(std::string(1, static_cast<char>(byte)))[0];
        }
        info->data = nullptr;
        info->convert = nullptr;
        info->release = nullptr;
        status = XML_STATUS_OK;
      } catch (const Error&) {
        // Not a code page: expat reports the unknown encoding.
      }
    });
    return status;
  }

  void Start(std::string_view name, const XML_Char** attributes) {
    const Role role = ChildRole(roles_.empty() ? std::nullopt : std::optional(roles_.back()), name);
    roles_.push_back(role);
    switch (role) {
      case Role::kTitle:
      case Role::kText:
        text_.clear();
        break;
      case Role::kIdentifier:
        if (const auto id = ParseId(attributes)) identifiers_.push_back(*id);
        break;
      case Role::kEntries:
        has_entries_ = true;
        break;
      case Role::kEntry:
        entries_.emplace_back();
        break;
      case Role::kTranslation:
        entries_.back().push_back({ParseId(attributes), std::nullopt});
        break;
      default:
        break;
    }
  }

  void End() {
    const Role role = roles_.back();
    roles_.pop_back();
    if (roles_.empty()) end_line_ = XML_GetCurrentLineNumber(parser_);
    if (role == Role::kTitle && !title_) title_ = std::move(text_);
    if (role == Role::kText && !entries_.back().back().text) {
      entries_.back().back().text = std::move(text_);
    }
  }

  const std::string path_;
  const XML_Parser parser_;
  std::vector<Role> roles_;  // of the open elements, the root first
  std::string text_;         // the character data of the open title or text
  std::optional<std::string> title_;
  std::vector<uint64_t> identifiers_;
  std::vector<Entry> entries_;
  bool has_entries_ = false;
  XML_Size end_line_ = 0;  // the line of the root's end tag

  // The first failure met by a handler.
  std::string failure_;
  XML_Size failure_line_ = 0;
  std::exception_ptr exception_;
};

}  // namespace

bool IsKvtmlVersion2(const FicheLines& source) {
  // The kvtml tag from "<kvtml" to its ">", the lines it runs over joined by a space.
  std::u16string tag;
  bool found = false;
  const size_t count = std::min(source.Count(), kVersionScanLines);
  for (size_t i = 0; i < count; ++i) {
    std::u16string_view line = source.Line(i);
    if (!found) {
      const size_t start = FindKvtmlTag(line);
      if (start == line.npos) continue;
      found = true;
      line.remove_prefix(start);
    }
    const size_t end = line.find(u'>');
    tag.append(line.substr(0, end));
    if (end != line.npos) break;
    tag += u' ';
  }
  return found && HasVersion2(tag);
}

FicheLines ReadKvtmlVersion2(const std::string& path, const CodePage& code_page) {
  std::string bytes;
  if (ReadWholeFile(path, bytes) != ReadFailure::kNone) throw CannotOpenFile(path);
  return ReadKvtmlVersion2Bytes(bytes, path, code_page);
}

FicheLines ReadKvtmlVersion2Bytes(std::string_view bytes, const std::string& path,
                                  const CodePage& code_page) {
  Kvtml2Parser parser(path);
  parser.Parse(bytes, true);
  return parser.Fiche(code_page);
}

}  // namespace quillane
