#include "convert/kvtml_lines.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillane {

namespace {

constexpr std::u16string_view kTitleMarker = u"title=\"";
constexpr std::u16string_view kTitleEnd = u"\">";
constexpr std::u16string_view kKvtmlStart = u"<kvtml";
constexpr std::u16string_view kKvtmlEnd = u"</kvtml>";
constexpr std::u16string_view kClosingMark = u"</tt>";

// The four tag cases, in their order: the opening text, searched in the line,
// and the closing text, searched in the ANSI text (ASCII in every code page).
constexpr size_t kTagCases = 4;
constexpr std::string_view kClosings[kTagCases] = {"</o>", "</o>", "</t>", "</t>"};

bool Contains(std::u16string_view line, std::u16string_view text) {
  return line.find(text) != std::u16string_view::npos;
}

// What one pass over an examined line finds: where each tag case first opens
// (npos when it does not), and whether the line holds the end of the file.
struct LineMarks {
  size_t opening[kTagCases] = {std::u16string_view::npos, std::u16string_view::npos,
                               std::u16string_view::npos, std::u16string_view::npos};
  bool kvtml_end = false;
};

LineMarks MarksOf(std::u16string_view line) {
  LineMarks marks;
  for (size_t at = line.find(u'<'); at != std::u16string_view::npos; at = line.find(u'<', at + 1)) {
    const std::u16string_view rest = line.substr(at + 1);
    if (rest.size() < 2) break;
    size_t tag = kTagCases;
    if (rest[0] == u'o') {
      tag = rest[1] == u'>' ? 0 : rest[1] == u' ' ? 1 : kTagCases;
    } else if (rest[0] == u't') {
      tag = rest[1] == u' ' ? 2 : rest[1] == u'>' ? 3 : kTagCases;
    } else if (rest[0] == u'/' && rest.starts_with(kKvtmlEnd.substr(1))) {
      marks.kvtml_end = true;
    }
    if (tag < kTagCases && marks.opening[tag] == std::u16string_view::npos) {
      marks.opening[tag] = at;
    }
  }
  return marks;
}

// The buffers that the entry texts pass through.
struct EntryBuffers {
  std::string ansi;
  std::string repaired;
  std::u16string wide;
};

// Appends the text of every tag case that opens on `line`.
void AppendEntryTexts(std::u16string_view line, const LineMarks& marks, const CodePage& code_page,
                      const AccentTable& accents, EntryBuffers& buffers, FicheLines& fiche) {
  for (size_t tag = 0; tag < kTagCases; ++tag) {
    if (marks.opening[tag] == std::u16string_view::npos) continue;
    code_page.ToAnsi(line.substr(marks.opening[tag]), buffers.ansi);
    std::string_view text = buffers.ansi;
    const size_t markup_end = text.find('>');
    if (markup_end != std::string_view::npos) text.remove_prefix(markup_end + 1);
    const size_t close = text.find(kClosings[tag]);
    text = close == std::string_view::npos ? std::string_view() : text.substr(0, close);
    // Most texts hold no byte that begins a row of the table.
    if (std::any_of(text.begin(), text.end(),
                    [&](char c) { return accents.Starts(static_cast<unsigned char>(c)); })) {
      accents.Repair(text, buffers.repaired);
      text = buffers.repaired;
    }
    code_page.FromAnsi(text, buffers.wide);
    fiche.Append(buffers.wide);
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
  EntryBuffers buffers;
  size_t k = t + 1;
  bool at_end = k >= n || Contains(source.Line(k), kKvtmlEnd);
  while (!at_end) {
    ++k;
    const std::u16string_view line = source.Line(k);
    const LineMarks marks = MarksOf(line);
    AppendEntryTexts(line, marks, code_page, accents, buffers, fiche);
    at_end = k >= n || marks.kvtml_end;
  }

  const std::u16string_view last = source.Line(k);
  if (Contains(last, kClosingMark)) {
    std::string& ansi = buffers.ansi;
    code_page.ToAnsi(last.substr(0, last.find(kKvtmlEnd)), ansi);
    while (!ansi.empty() && ansi.back() == ' ') ansi.pop_back();
    code_page.FromAnsi(ansi, buffers.wide);
    fiche.Append(buffers.wide);
  }
  return fiche;
}

}  // namespace quillane
