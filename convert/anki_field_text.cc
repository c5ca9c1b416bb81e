#include "convert/anki_field_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

#include "fiche/nfc.h"
#include "platform/utf.h"

namespace quillane {

namespace {

// Elements that start and end a line of their own in a browser.
bool IsBlock(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {
      "address",    "article", "aside",  "blockquote", "dd",   "details", "div", "dl", "dt",
      "figcaption", "figure",  "footer", "form",       "h1",   "h2",      "h3",  "h4", "h5",
      "h6",         "header",  "hr",     "li",         "main", "nav",     "ol",  "p",  "pre",
      "section",    "summary", "table",  "td",         "th",   "tr",      "ul"};
  return std::binary_search(std::begin(kBlocks), std::end(kBlocks), name);
}

bool IsHidden(std::string_view name) { return name == "script" || name == "style"; }

// What the parser's callbacks collect: the text of the field being parsed, on
// this thread.
struct Collected {
  std::string text;
  int hidden = 0;  // depth inside <script> and <style>
};
thread_local Collected collected;

std::string_view NameOf(const xmlChar* name) { return reinterpret_cast<const char*>(name); }

void OnStart(void*, const xmlChar* name, const xmlChar**) {
  const std::string_view element = NameOf(name);
  if (IsHidden(element)) ++collected.hidden;
  if (element == "br" || IsBlock(element)) collected.text += ' ';
}

void OnEnd(void*, const xmlChar* name) {
  const std::string_view element = NameOf(name);
  if (IsHidden(element) && collected.hidden > 0) --collected.hidden;
  if (IsBlock(element)) collected.text += ' ';
}

void OnCharacters(void*, const xmlChar* characters, int length) {
  if (collected.hidden == 0)
    collected.text.append(reinterpret_cast<const char*>(characters), length);
}

void Ignore(void*, const char*, ...) {}

// One parser a thread, reused from field to field: it reports to the
// callbacks above and builds no tree.
htmlParserCtxtPtr Parser() {
  struct Owned {
    htmlParserCtxtPtr parser = nullptr;
    ~Owned() {
      if (parser) htmlFreeParserCtxt(parser);
    }
  };
  thread_local Owned owned;
  if (owned.parser == nullptr) {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    owned.parser = htmlNewParserCtxt();
    if (owned.parser == nullptr || owned.parser->sax == nullptr) throw std::bad_alloc();
    htmlSAXHandler handler = {};
    handler.startElement = OnStart;
    handler.endElement = OnEnd;
    handler.characters = OnCharacters;
    handler.ignorableWhitespace = OnCharacters;
    handler.cdataBlock = OnCharacters;
    handler.warning = Ignore;
    handler.error = Ignore;
    handler.fatalError = Ignore;
    *owned.parser->sax = handler;
  }
  return owned.parser;
}

// The UTF-8 byte order mark, which makes the parser read the bytes as UTF-8
// as they are; named as an encoding, UTF-8 would be copied through a
// converter.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Around a field: the parser opens a paragraph of its own for text outside
// any element ("<b>Hund</b>e" would be "Hund" and a paragraph "e"), never
// inside the body; an element it knows costs it no error report.
constexpr std::string_view kFieldStart = "<body>";
constexpr std::string_view kFieldEnd = "</body>";

// The text of `html` (kUtf8Mark and kFieldStart, then valid UTF-8 without NUL,
// then kFieldEnd) with its markup gone.
std::string HtmlText(const std::string& html) {
  htmlParserCtxtPtr parser = Parser();
  collected = {};
  htmlCtxtReadMemory(parser, html.data(), static_cast<int>(html.size()), nullptr, nullptr,
                     HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                         HTML_PARSE_NOIMPLIED | HTML_PARSE_IGNORE_ENC | XML_PARSE_HUGE);
  return std::move(collected.text);
}

// `text` without its "[sound:...]" references.
std::string WithoutSounds(std::string_view text) {
  constexpr std::string_view kSound = "[sound:";
  std::string out;
  for (;;) {
    const size_t start = text.find(kSound);
    const size_t end = start == std::string_view::npos ? start : text.find(']', start);
    if (end == std::string_view::npos) {
      out += text;
      return out;
    }
    out += text.substr(0, start);
    text.remove_prefix(end + 1);
  }
}

// The length of a cloze opener "{{c<digits>::" at the start of `text`, or 0.
size_t ClozeOpener(std::string_view text) {
  if (!text.starts_with("{{c")) return 0;
  size_t at = 3;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at == 3 || text.substr(at, 2) != "::") return 0;
  return at + 2;
}

// `text` with each cloze replaced by its answer, inner ones first, in one pass.
std::string WithClozeAnswers(std::string_view text) {
  if (text.find("{{c") == std::string_view::npos) return std::string(text);
  struct Open {
    size_t start;  // where its answer begins in `out`
    size_t hint;   // where its "::" hint begins in `out`, or npos
    std::string_view opener;
  };
  std::vector<Open> open;
  std::string out;
  for (size_t at = 0; at < text.size();) {
    if (const size_t opener = ClozeOpener(text.substr(at))) {
      open.push_back({out.size(), std::string::npos, text.substr(at, opener)});
      at += opener;
    } else if (!open.empty() && text.substr(at, 2) == "}}") {
      const Open closed = open.back();
      open.pop_back();
      if (closed.hint != std::string::npos) out.resize(closed.hint);
      at += 2;
    } else if (!open.empty() && open.back().hint == std::string::npos &&
               text.substr(at, 2) == "::") {
      open.back().hint = out.size();
      out += "::";
      at += 2;
    } else {
      out += text[at++];
    }
  }
  if (open.empty()) return out;
  // Openers never closed stay as they were written.
  std::string kept;
  size_t from = 0;
  for (const Open& unclosed : open) {
    kept.append(out, from, unclosed.start - from);
    kept += unclosed.opener;
    from = unclosed.start;
  }
  kept.append(out, from);
  return kept;
}

// The length of the white space (a line end included) at the start of `text`, or 0.
size_t WhiteSpaceAt(std::string_view text) {
  switch (text[0]) {
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
      return 1;
    case '\xC2':
      return text.substr(0, 2) == "\xC2\x85" ? 2 : 0;
    case '\xE2':
      return text.substr(0, 3) == "\xE2\x80\xA8" || text.substr(0, 3) == "\xE2\x80\xA9" ? 3 : 0;
    default:
      return 0;
  }
}

// `text` with each run of white space one blank, none at either end.
std::string CollapsedWhiteSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (size_t at = 0; at < text.size();) {
    if (const size_t space = WhiteSpaceAt(text.substr(at))) {
      blank = !out.empty();
      at += space;
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    // The characters up to the next that may begin white space, at once.
    size_t end = at + 1;
    while (end < text.size() && static_cast<unsigned char>(text[end]) > ' ' &&
           text[end] != '\xC2' && text[end] != '\xE2') {
      ++end;
    }
    out.append(text, at, end - at);
    at = end;
  }
  return out;
}

}  // namespace

std::u16string AnkiFieldText(std::string_view html) {
  std::string text;
  if (html.find_first_of("<&") == std::string_view::npos) {
    // No markup: the passes below touch only ASCII, and the conversion to
    // UTF-16 reads ill-formed UTF-8 as U+FFFD.
    text = CollapsedWhiteSpace(WithClozeAnswers(WithoutSounds(html)));
  } else {
    const std::string field = ValidUtf8(html);
    std::string valid;
    valid.reserve(kUtf8Mark.size() + kFieldStart.size() + field.size() + kFieldEnd.size());
    valid += kUtf8Mark;
    valid += kFieldStart;
    // The parser stops at a NUL: it goes in as U+FFFD.
    for (size_t at = 0; at < field.size();) {
      const size_t nul = std::min(field.find('\0', at), field.size());
      valid.append(field, at, nul - at);
      if (nul < field.size()) valid += "\xEF\xBF\xBD";
      at = nul + 1;
    }
    valid += kFieldEnd;
    text = CollapsedWhiteSpace(WithClozeAnswers(WithoutSounds(HtmlText(valid))));
  }
  std::u16string line = Utf8ToUtf16(text);
  std::replace(line.begin(), line.end(), u'\0', u'\uFFFD');
  if (!IsQuickNfc(line)) line = ComposeNfc(line);
  return line;
}

}  // namespace quillane
