// The parts of a file for Anki's text import that hold a collection: the
// header, deck names as Anki keeps them, and the identity (GUID) of each note.
#ifndef QUILLANE_EXPORT_ANKI_NOTES_H_
#define QUILLANE_EXPORT_ANKI_NOTES_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace quillane {

// The header lines: tab-separated, no HTML, the deck in column 3 and the GUID
// in column 4 (the term and the translation are columns 1 and 2). No
// "#columns:" line, so that Anki maps the columns to the note's fields by
// position.
inline constexpr std::string_view kAnkiHeader =
    "#separator:tab\n#html:false\n#deck column:3\n#guid column:4\n";

// Anki's deck names are parts joined by "::"; Anki makes each part NFC, drops
// its control characters and trims spaces and ':' at both ends. This is
// `text` as a part that Anki keeps as it is, in UTF-8: NFC, control characters
// (Unicode's Cc) dropped, each ':' as U+FF1A '：' (so no part splits or loses a
// colon), white space at both ends dropped. Empty when nothing is left.
std::string AnkiDeckPart(std::u16string_view text);

// Two deck names that Anki takes for the same deck have the same key: Anki
// compares names with letter case ignored. `part` as AnkiDeckPart gives it.
std::u16string AnkiDeckKey(std::string_view part);

// The GUID of a note, 32 hexadecimal digits: a 128-bit hash (FNV-1a) of the
// root deck, the fiche's path below the exported folder, the term's text and
// its rank among the equal terms of its fiche (0 for the first). The same
// values give the same GUID on every machine and in every run.
std::string AnkiGuid(std::string_view root_deck, std::string_view fiche_path,
                     std::u16string_view term, size_t rank);

}  // namespace quillane

#endif  // QUILLANE_EXPORT_ANKI_NOTES_H_
