// Text in any encoding that ICU has a converter for, by name: the encoding that
// a file declares for itself (an XML declaration), which need not be an ANSI
// code page.
#ifndef QUILLANE_FICHE_ENCODING_H_
#define QUILLANE_FICHE_ENCODING_H_

#include <string>
#include <string_view>

namespace quillane {

// ICU's own name of the converter that `name` stands for, aliases resolved
// ("utf8" and "UTF8" give "UTF-8", "Shift_JIS" a name of ICU's); empty when
// no converter has that name (an empty name included).
std::string ConverterName(std::string_view name);

// Appends `bytes`, text in the encoding `name`, to `out` as UTF-8. Each
// sequence that is ill-formed in that encoding, or has no character there,
// becomes one U+FFFD. REQUIRES: ConverterName(name) is not empty.
void AppendUtf8FromEncoding(std::string_view bytes, std::string_view name, std::string& out);

}  // namespace quillane

#endif  // QUILLANE_FICHE_ENCODING_H_
