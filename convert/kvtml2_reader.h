// The reader of KVTML version 2 files, the form that KWordQuiz and its siblings
// have saved since about 2008: an XML document parsed as XML (with expat), not
// scanned line by line like the older form.
#ifndef QUILLANE_CONVERT_KVTML2_READER_H_
#define QUILLANE_CONVERT_KVTML2_READER_H_

#include <string>
#include <string_view>

#include "fiche/code_page.h"
#include "fiche/fiche_lines.h"

namespace quillane {

// True when `source` (a KVTML file as loaded by FicheLines::Load) is a version 2
// file: among its first 50 lines, the first one holding the start of a kvtml tag
// ("<kvtml" followed by white space, ">" or "/") opens a tag whose version
// attribute starts with 2 (version="2", "2.0", "2.1"..., single quotes allowed,
// white space around "=" allowed). The tag may run over the following lines,
// up to the 50th. Every other file, the older form included, gives false.
bool IsKvtmlVersion2(const FicheLines& source);

// Reads the KVTML version 2 file at `path` into fiche lines:
// - line 0: the text of <kvtml><information><title>, "Sans titre" when there is
//   none or it is empty;
// - then two lines for each <kvtml><entries><entry>, in document order: the term,
//   the direct <text> child of the entry's <translation> whose id is the lowest
//   identifier id declared in <identifiers> (0 when none is declared), and the
//   translation, that of the next lowest id (1 when fewer than two are declared,
//   none when that would be the term's id again). A missing translation or text
//   gives an empty line, so terms stay on odd lines. Lessons and <text> elements
//   nested deeper (comparisons, conjugations, examples...) are ignored.
// Every text is trimmed of leading and trailing white space (space, tab, CR, LF,
// U+2028), and each inner line end (CR LF, CR, LF, U+2028) becomes one space.
// Entry texts then pass through `code_page` (ToAnsi then FromAnsi), so characters
// it lacks become their substitute; the title does not.
//
// The bytes are decoded as the XML declares: UTF-8 by default, UTF-16 with a
// byte order mark, ISO-8859-1, US-ASCII, or any single-byte code page known by
// name. Character references, the predefined entities and CDATA are decoded.
// Nothing outside the file is ever read: a DOCTYPE naming a DTD (by public id,
// file path or URL) is accepted without fetching it; any entity declaration, and
// any reference to an entity not predefined, makes the file unreadable, so no
// entity expansion can blow up.
//
// Throws CannotOpenFile(path) when the file cannot be opened or read (missing,
// a folder, anything but a regular file), and
// Error("Fichier KVTML illisible / Unreadable KVTML file: <path> (line N: <message>)")
// when it is not well-formed XML, declares an entity, uses an unknown encoding or
// has no <entries> element directly under its root <kvtml>.
FicheLines ReadKvtmlVersion2(const std::string& path, const CodePage& code_page);

// The same from bytes already in memory; `path` is used for messages only.
FicheLines ReadKvtmlVersion2Bytes(std::string_view bytes, const std::string& path,
                                  const CodePage& code_page);

}  // namespace quillane

#endif  // QUILLANE_CONVERT_KVTML2_READER_H_
