#include "export/tsv_writer.h"

#include <algorithm>

#include "platform/utf.h"

namespace quillane {

namespace {

bool IsLineOrFieldEnd(char c) { return c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void AppendTsvField(std::string_view utf8, std::string& out) {
  const bool quoted = utf8.starts_with('"') || utf8.starts_with('#');
  // A plain loop: find_first_of searches its set once a character.
  if (!quoted && std::none_of(utf8.begin(), utf8.end(), IsLineOrFieldEnd)) {
    out += utf8;
    return;
  }
  if (quoted) out += '"';
  for (const char c : utf8) {
    if (IsLineOrFieldEnd(c)) {
      out += ' ';
      continue;
    }
    if (c == '"' && quoted) out += '"';
    out += c;
  }
  if (quoted) out += '"';
}

void AppendTsvField(std::u16string_view text, std::string& utf8, std::string& out) {
  // Most fields go out as they are: their UTF-8 holds a tab, CR or LF exactly
  // where the text does, as its other characters take bytes from 0x80 up.
  if (!text.starts_with(u'"') && !text.starts_with(u'#') &&
      std::none_of(text.begin(), text.end(),
                   [](char16_t c) { return c < 0x80 && IsLineOrFieldEnd(static_cast<char>(c)); })) {
    AppendUtf8(text, out);
    return;
  }
  utf8.clear();
  AppendUtf8(text, utf8);
  AppendTsvField(std::string_view(utf8), out);
}

std::string TsvBytes(const FicheLines& fiche) {
  std::string out = "#separator:tab\n#html:false\n";
  out.reserve(out.size() + fiche.Text().size() * 2 + fiche.Count());
  std::string utf8;
  for (size_t k = 1; k < fiche.Count(); k += 2) {
    AppendTsvField(fiche.Line(k), utf8, out);
    out += '\t';
    AppendTsvField(fiche.Line(k + 1), utf8, out);
    out += '\n';
  }
  return out;
}

}  // namespace quillane
