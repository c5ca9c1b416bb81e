// Conversions between UTF-8 (file names, terminal, messages) and UTF-16 (lines).
#ifndef QUILLANE_PLATFORM_UTF_H_
#define QUILLANE_PLATFORM_UTF_H_

#include <span>
#include <string>
#include <string_view>

namespace quillane {

// Each ill-formed UTF-8 sequence becomes U+FFFD; never fails.
std::u16string Utf8ToUtf16(std::string_view utf8);

// A lone surrogate becomes U+FFFD; never fails.
std::string Utf16ToUtf8(std::u16string_view utf16);
// The same, appended to `out`.
void AppendUtf8(std::u16string_view utf16, std::string& out);

// `bytes` with each ill-formed UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// The most characters of a name taken from a file (an encoding's name, say)
// that a message shows.
inline constexpr size_t kMostShownCharacters = 200;

// `bytes` as ValidUtf8 gives it, cut after kMostShownCharacters characters
// with "…" after them when it is longer: a name taken from a file, as a
// message shows it, so that a huge one cannot swamp the message.
std::string ShownName(std::string_view bytes);

// True when `bytes` is well-formed UTF-8 as a whole: no over-long form, no
// surrogate, nothing past U+10FFFF, no cut sequence.
bool IsValidUtf8(std::string_view bytes);

// True for a character that a printed line shows as "?": C0 controls but tab,
// DEL, C1 controls, U+2028 and U+2029; so a printed text stays one line and
// never drives the terminal.
constexpr bool IsShownAsQuestionMark(char32_t c) {
  return (c < 0x20 && c != u'\t') || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// `bytes` as valid UTF-8 (ill-formed sequences as U+FFFD) with every character
// of IsShownAsQuestionMark as "?": the form in which the command-line tool prints
// a path or a text.
std::string PrintableUtf8(std::string_view bytes);
// The same for UTF-16 texts (a lone surrogate as U+FFFD), appended to `out` one
// after the other: the parts of one printed line.
void AppendPrintableUtf8(std::span<const std::u16string_view> texts, std::string& out);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_UTF_H_
