#include "export/kvtml_writer.h"

#include <algorithm>
#include <string_view>

#include "platform/utf.h"
#include "quillane_version.h"

namespace quillane {

namespace {

bool IsLead(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsTrail(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The length of the character that starts at `text[i]` when XML 1.0 can carry
// it (1, or 2 for a surrogate pair); 0 when it cannot.
size_t XmlCharLength(std::u16string_view text, size_t i) {
  const char16_t c = text[i];
  if (c < 0x20) return c == u'\t' || c == u'\n' || c == u'\r' ? 1 : 0;
  if (IsLead(c)) return i + 1 < text.size() && IsTrail(text[i + 1]) ? 2 : 0;
  if (IsTrail(c) || c == 0xFFFE || c == 0xFFFF) return 0;
  return 1;
}

// Writes texts as XML character data, reusing its buffers from text to text.
class XmlTextWriter {
 public:
  explicit XmlTextWriter(std::string& out) : out_(out) {}

  // Appends `text`, escaped, with the characters XML cannot carry as U+FFFD.
  void Append(std::u16string_view text) {
    // Most texts go out as they are: no character to escape or to replace.
    if (std::all_of(text.begin(), text.end(), [](char16_t c) {
          return c >= 0x20 ? c < 0xD800 && c != u'&' && c != u'<' && c != u'>'
                           : c == u'\t' || c == u'\n' || c == u'\r';
        })) {
      AppendUtf8(text, out_);
      return;
    }
    utf8_.clear();
    AppendUtf8(Carriable(text), utf8_);
    // The runs between the characters to escape go out whole.
    size_t from = 0;
    for (size_t i = 0; i < utf8_.size(); ++i) {
      const char c = utf8_[i];
      if (c != '&' && c != '<' && c != '>') continue;
      out_.append(utf8_, from, i - from);
      out_ += c == '&' ? "&amp;" : c == '<' ? "&lt;" : "&gt;";
      from = i + 1;
    }
    out_.append(utf8_, from);
  }

  bool replaced() const { return replaced_; }

 private:
  // `text` itself when XML can carry all of it, else a copy with U+FFFD in place
  // of each character it cannot.
  std::u16string_view Carriable(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size()) {
      // Most characters: no control character, no surrogate.
      if (text[i] >= 0x20 && text[i] < 0xD800) {
        ++i;
        continue;
      }
      const size_t length = XmlCharLength(text, i);
      if (length == 0) break;
      i += length;
    }
    if (i == text.size()) return text;
    replaced_ = true;
    copy_.assign(text.substr(0, i));
    while (i < text.size()) {
      const size_t length = XmlCharLength(text, i);
      if (length == 0) {
        copy_ += u'\uFFFD';
        ++i;
      } else {
        copy_.append(text.substr(i, length));
        i += length;
      }
    }
    return copy_;
  }

  std::string& out_;
  std::string utf8_;
  std::u16string copy_;
  bool replaced_ = false;
};

void AppendIdentifier(const char* id, const char* name, const std::string* locale,
                      std::string& out) {
  out += "    <identifier id=\"";
  out += id;
  out += "\">\n      <name>";
  out += name;
  out += "</name>\n";
  if (locale != nullptr) {
    out += "      <locale>";
    XmlTextWriter(out).Append(Utf8ToUtf16(*locale));
    out += "</locale>\n";
  }
  out += "    </identifier>\n";
}

}  // namespace

std::string KvtmlBytes(const FicheLines& fiche, const std::optional<KvtmlLocales>& locales,
                       bool& replaced) {
  std::string out;
  out.reserve(512 + fiche.Text().size() * 2 + fiche.Count() * 48);
  XmlTextWriter text(out);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!DOCTYPE kvtml PUBLIC \"kvtml2.dtd\" \"http://edu.kde.org/kvtml/kvtml2.dtd\">\n"
      "<kvtml version=\"2.0\">\n"
      "  <information>\n"
      "    <generator>Quillane " QUILLANE_VERSION
      "</generator>\n"
      "    <title>";
  text.Append(fiche.Line(0));
  out += "</title>\n  </information>\n  <identifiers>\n";
  AppendIdentifier("0", "Terme / Term", locales ? &locales->term : nullptr, out);
  AppendIdentifier("1", "Traduction / Translation", locales ? &locales->translation : nullptr, out);
  out += "  </identifiers>\n  <entries>\n";
  const size_t terms = fiche.Count() / 2;
  for (size_t k = 0; k < terms; ++k) {
    out += "    <entry id=\"";
    out += std::to_string(k);
    out += "\">\n      <translation id=\"0\">\n        <text>";
    text.Append(fiche.Line(2 * k + 1));
    out += "</text>\n      </translation>\n      <translation id=\"1\">\n        <text>";
    text.Append(fiche.Line(2 * k + 2));
    out += "</text>\n      </translation>\n    </entry>\n";
  }
  out += "  </entries>\n  <lessons>\n    <container>\n      <name>";
  text.Append(fiche.Line(0));
  out += "</name>\n      <inpractice>true</inpractice>\n";
  for (size_t k = 0; k < terms; ++k) {
    out += "      <entry id=\"";
    out += std::to_string(k);
    out += "\"/>\n";
  }
  out += "    </container>\n  </lessons>\n</kvtml>\n";
  replaced = replaced || text.replaced();
  return out;
}

}  // namespace quillane
