// The reader of KVTML version 2 files, the form that KWordQuiz and its siblings
// have saved since about 2008: an XML document parsed as XML (with expat), not
// scanned line by line like the older form.
#ifndef QUILLANE_CONVERT_KVTML2_READER_H_
#define QUILLANE_CONVERT_KVTML2_READER_H_

#include <optional>
#include <string>
#include <string_view>

#include "fiche/code_page.h"
#include "fiche/fiche_lines.h"
#include "platform/memory_budget.h"

namespace quillane {

// Reads `bytes`, the whole KVTML file at `path` (named in messages only), when
// it is a version 2 file; nullopt when it is not, and the caller then reads it
// by lines (FicheLines::Decode, ConvertKvtmlLines).
//
// Version 2 or not, the root element decides: the file is version 2 when it is
// well-formed XML up to the start tag of its root, and that root is <kvtml>
// with a version attribute of "2" or starting with "2." ("2.0", "2.1"...).
// Whatever comes before the root (comments, even ones holding "<kvtml>",
// processing instructions, a DOCTYPE, white space, for any length) does not
// count, and the parse stops at the root of any other file.
//
// The encoding is the one FindXmlEncoding (convert/xml_encoding.h) settles: the
// byte order mark, else the first bytes, else the declaration. An ANSI code
// page is read as CodePage reads it, any other encoding through its converter,
// with U+FFFD for each sequence that is ill-formed there. A file taken as UTF-8
// (a UTF-8 byte order mark, a declaration of UTF-8 or an alias of it such as
// "utf8", or none) that is not valid UTF-8 as a whole is text in `code_page`
// under a wrong label: it is transcoded from `code_page` to UTF-8 (its byte
// order mark dropped) and read as UTF-8 whatever its declaration says.
// `read_as_code_page` is then true for the fiche returned; it is false in every
// other case. The root is found whatever the declaration, even one that cannot
// be trusted (the bytes are then read in their family: one character each for
// 8-bit bytes): a version 2 root under such a declaration makes the file
// unreadable.
//
// The fiche lines:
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
// Character references, the predefined entities and CDATA are decoded. Nothing
// outside the file is ever read: a DOCTYPE naming a DTD (by public id, file path
// or URL) is accepted without fetching it; any entity declaration, and any
// reference to an entity not predefined, makes a version 2 file unreadable, so
// no entity is ever expanded past the root's start tag (expat bounds what its
// attributes may expand to).
//
// Time is linear in the size of the file, however long its tokens (a comment or
// an attribute of hundreds of megabytes).
//
// Throws, for a version 2 file,
// Error("Fichier KVTML illisible / Unreadable KVTML file: <path> (line N: <message>)")
// when it is not well-formed XML, declares an entity, refers to an undeclared
// one, has no <entries> element directly under its root, or has a declaration
// that cannot be trusted ("line 1: " and FindXmlEncoding's cause, such as
// "unknown encoding \"NAME\"").
//
// Memory: with a room, what the parse holds is reserved in it before it is
// taken: the elements open, the identifiers, every entry and translation,
// their texts, then the fiche's text and line index (std::bad_alloc when they
// do not fit). The bytes, and their UTF-8 copy when they need one, are the
// caller's to count.
std::optional<FicheLines> ReadKvtmlVersion2(std::string_view bytes, const std::string& path,
                                            const CodePage& code_page, bool& read_as_code_page,
                                            MemoryRoom* memory = nullptr);

}  // namespace quillane

#endif  // QUILLANE_CONVERT_KVTML2_READER_H_
