// Conversions between UTF-8 (file names, terminal, messages) and UTF-16 (lines).
#ifndef QUILLANE_PLATFORM_UTF_H_
#define QUILLANE_PLATFORM_UTF_H_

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

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_UTF_H_
