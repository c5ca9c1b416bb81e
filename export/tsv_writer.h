// A fiche written as tab-separated text for Anki's import.
#ifndef QUILLANE_EXPORT_TSV_WRITER_H_
#define QUILLANE_EXPORT_TSV_WRITER_H_

#include <string>

#include "fiche/fiche_lines.h"

namespace quillane {

// The tab-separated text of `fiche`, UTF-8 with "\n" line ends: the header
// lines "#separator:tab", "#html:false" and "#columns:Terme<TAB>Traduction",
// then one "term<TAB>translation" line per term in fiche order (an empty
// translation for a last term without one). The title is not written. In a
// text, a tab or a line end (CR, LF) becomes a space, and a lone surrogate
// U+FFFD; a text that begins with '"' is written between '"', its own '"'
// doubled, as Anki reads a quoted field.
std::string TsvBytes(const FicheLines& fiche);

}  // namespace quillane

#endif  // QUILLANE_EXPORT_TSV_WRITER_H_
