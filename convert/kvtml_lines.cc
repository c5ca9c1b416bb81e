#include "convert/kvtml_lines.h"

#include <string>
#include <string_view>

namespace quillane {

namespace {

constexpr std::u16string_view kTitleMarker = u"title=\"";
constexpr std::u16string_view kTitleEnd = u"\">";
constexpr std::u16string_view kKvtmlStart = u"<kvtml";
constexpr std::u16string_view kKvtmlEnd = u"</kvtml>";
constexpr std::u16string_view kClosingMark = u"</tt>";

struct TagCase {
  std::u16string_view opening;
  std::string_view closing;  // searched in the ANSI text; ASCII in every code page
};
constexpr TagCase kTagCases[] = {
    {u"<o>", "</o>"},
    {u"<o ", "</o>"},
    {u"<t ", "</t>"},
    {u"<t>", "</t>"},
};

bool Contains(std::u16string_view line, std::u16string_view text) {
  return line.find(text) != std::u16string_view::npos;
}

// Appends the text of every tag case that opens on `line`.
void AppendEntryTexts(std::u16string_view line, const CodePage& code_page,
                      const AccentTable& accents, std::string& ansi, std::u16string& wide,
                      FicheLines& fiche) {
  for (const TagCase& tag : kTagCases) {
    const size_t open = line.find(tag.opening);
    if (open == std::u16string_view::npos) continue;
    code_page.ToAnsi(line.substr(open), ansi);
    std::string_view text = ansi;
    const size_t markup_end = text.find('>');
    if (markup_end != std::string_view::npos) text.remove_prefix(markup_end + 1);
    const size_t close = text.find(tag.closing);
    text = close == std::string_view::npos ? std::string_view() : text.substr(0, close);
    code_page.FromAnsi(RechercherRemplacer(text, accents.Remplac, accents.Recherc), wide);
    fiche.Append(wide);
  }
}

}  // namespace

FicheLines ConvertKvtmlLines(const FicheLines& source, const CodePage& code_page,
                             const AccentTable& accents) {
  const size_t n = source.Count();
  FicheLines fiche;

  size_t t = 0;
  while (t < n && !Contains(source.Line(t), kTitleMarker)) ++t;
  if (t < n) {
    const std::u16string_view line = source.Line(t);
    std::u16string_view title = line.substr(line.find(kTitleMarker) + kTitleMarker.size());
    const size_t end = title.find(kTitleEnd);
    if (end != std::u16string_view::npos) title = title.substr(0, end);
    fiche.Append(title);
  } else {
    t = 0;
    while (t < n && !source.Line(t).starts_with(kKvtmlStart)) ++t;
    fiche.Append(u"Sans titre");
  }

  // The line right after the title line is only tested for the end.
  std::string ansi;
  std::u16string wide;
  size_t k = t + 1;
  while (k < n && !Contains(source.Line(k), kKvtmlEnd)) {
    ++k;
    AppendEntryTexts(source.Line(k), code_page, accents, ansi, wide, fiche);
  }

  const std::u16string_view last = source.Line(k);
  if (Contains(last, kClosingMark)) {
    code_page.ToAnsi(last.substr(0, last.find(kKvtmlEnd)), ansi);
    while (!ansi.empty() && ansi.back() == ' ') ansi.pop_back();
    code_page.FromAnsi(ansi, wide);
    fiche.Append(wide);
  }
  return fiche;
}

}  // namespace quillane
