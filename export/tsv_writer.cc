#include "export/tsv_writer.h"

#include "platform/utf.h"

namespace quillane {

void AppendTsvField(std::string_view utf8, std::string& out) {
  const bool quoted = utf8.starts_with('"') || utf8.starts_with('#');
  if (!quoted && utf8.find_first_of("\t\r\n") == std::string_view::npos) {
    out += utf8;
    return;
  }
  if (quoted) out += '"';
  for (const char c : utf8) {
    if (c == '\t' || c == '\r' || c == '\n') {
      out += ' ';
      continue;
    }
    if (c == '"' && quoted) out += '"';
    out += c;
  }
  if (quoted) out += '"';
}

void AppendTsvField(std::u16string_view text, std::string& utf8, std::string& out) {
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
