// The scan that turns the lines of a KVTML file into the lines of a fiche.
#ifndef QUILLANE_CONVERT_KVTML_LINES_H_
#define QUILLANE_CONVERT_KVTML_LINES_H_

#include "convert/accent_table.h"
#include "fiche/code_page.h"
#include "fiche/fiche_lines.h"

namespace quillane {

// The fiche for the KVTML text `source`, read line by line, not as XML:
// - line 0, the title: the text after the first `title="` of the first line
//   holding one, up to the first `">` after it (or to the end of that line);
//   without any title, "Sans titre", and the first line beginning "<kvtml"
//   stands for the title line (none: no entry is taken);
// - then, from the second line after the title line up to and including the
//   first one holding "</kvtml>", the texts of the cases "<o>", "<o ", "<t ",
//   "<t>" (in that order, each at most once a line): the rest of the line from
//   the opening text, in `code_page`, after its first ">", cut before "</o>" or
//   "</t>" (empty when that is missing), through `accents` (Repair: the bytes
//   of RechercherRemplacer), back to UTF-16;
// - last, when the line that stopped the scan holds "</tt>": its part before
//   "</kvtml>", through `code_page`, without trailing blanks.
// Pure; never fails: any lines give a fiche, at least the title line.
FicheLines ConvertKvtmlLines(const FicheLines& source, const CodePage& code_page,
                             const AccentTable& accents);

}  // namespace quillane

#endif  // QUILLANE_CONVERT_KVTML_LINES_H_
