// A fiche written as tab-separated text for Anki's import.
#ifndef QUILLANE_EXPORT_TSV_WRITER_H_
#define QUILLANE_EXPORT_TSV_WRITER_H_

#include <string>
#include <string_view>

#include "fiche/fiche_lines.h"

namespace quillane {

// Appends `text` to `out` as one field of a tab-separated line that Anki reads
// back exactly: UTF-8, a tab or a line end (CR, LF) as a space, a lone
// surrogate as U+FFFD; a text that begins with '"' or '#' is written between
// '"', its own '"' doubled, so that no field is cut at a quote and no line
// reads as a comment or a header. `utf8` is a buffer kept from field to field.
void AppendTsvField(std::u16string_view text, std::string& utf8, std::string& out);
// The same for a text that is UTF-8 already.
void AppendTsvField(std::string_view utf8, std::string& out);

// The tab-separated text of `fiche`, UTF-8 with "\n" line ends: the header
// lines "#separator:tab" and "#html:false", then one "term<TAB>translation"
// line per term in fiche order (an empty translation for a last term without
// one), each field as AppendTsvField writes it. The title is not written. No
// "#columns:" line: with one, Anki would match the columns to the note's
// fields by name rather than by position.
std::string TsvBytes(const FicheLines& fiche);

}  // namespace quillane

#endif  // QUILLANE_EXPORT_TSV_WRITER_H_
