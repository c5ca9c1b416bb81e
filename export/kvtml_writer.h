// A fiche written as a KVTML 2 document, the XML vocabulary format that
// KWordQuiz and Parley read.
#ifndef QUILLANE_EXPORT_KVTML_WRITER_H_
#define QUILLANE_EXPORT_KVTML_WRITER_H_

#include <optional>
#include <string>

#include "fiche/fiche_lines.h"

namespace quillane {

// The languages of the two sides, as locale names ("fr", "en").
struct KvtmlLocales {
  std::string term;
  std::string translation;
};

// The KVTML 2 document of `fiche`, UTF-8 and well-formed XML 1.0:
// - <information> holds <generator>Quillane VERSION</generator> and <title>,
//   the fiche's line 0 (empty for a fiche without lines);
// - two identifiers, id 0 named "Terme / Term" and id 1 "Traduction /
//   Translation", each with its <locale> when `locales` is given;
// - one <entry> per term, in fiche order, its translation 0 the term (odd line)
//   and its translation 1 the line after it (empty for a last term without one);
// - one lesson named after the title that holds every entry.
// Texts keep every character that XML 1.0 can carry, with "&", "<" and ">"
// escaped; a character that it cannot (C0 controls but tab, line feed and
// carriage return; lone surrogates; U+FFFE; U+FFFF) is written as U+FFFD, and
// `replaced` says whether that happened (it is never reset to false).
std::string KvtmlBytes(const FicheLines& fiche, const std::optional<KvtmlLocales>& locales,
                       bool& replaced);

}  // namespace quillane

#endif  // QUILLANE_EXPORT_KVTML_WRITER_H_
