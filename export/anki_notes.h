// The parts of a file for Anki's text import that hold a collection: the
// header, deck names as Anki keeps them, and the identity (GUID) of each note.
#ifndef QUILLANE_EXPORT_ANKI_NOTES_H_
#define QUILLANE_EXPORT_ANKI_NOTES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/keyed_hash.h"

namespace quillane {

// The header lines: tab-separated, no HTML, the deck in column 3 and the GUID
// in column 4 (the term and the translation are columns 1 and 2). No
// "#columns:" line, so that Anki maps the columns to the note's fields by
// position.
inline constexpr std::string_view kAnkiHeader =
    "#separator:tab\n#html:false\n#deck column:3\n#guid column:4\n";

// Anki's deck names are parts joined by "::"; Anki makes each part NFC, drops
// its ASCII control characters and '"', and trims white space at both ends (a
// part left empty becomes "blank"). This is `text` as a part that Anki keeps as
// it is, in UTF-8: control characters (Unicode's Cc) and '"' dropped, then NFC,
// each ':' as U+FF1A '：' (so that no part splits and no ':' moves to the next
// part), white space (Unicode's White_Space) at both ends dropped. Empty when
// nothing is left.
std::string AnkiDeckPart(std::u16string_view text);

// Two deck name parts that Anki takes for one deck have the same key: Anki
// compares names by Unicode's full case folding (its "unicase" collation:
// "Straße" is "STRASSE"). `part` as AnkiDeckPart gives it.
std::u16string AnkiDeckKey(std::string_view part);

// The parts given to the decks below one deck, each one that Anki keeps apart
// from every part given before.
class AnkiDeckParts {
 public:
  // `part` (as AnkiDeckPart gives it) when no part given before has its key;
  // else `part`, a blank and the first counter from 2 that makes a part of its
  // own: "verbes 2". Each call costs about the length of `part`, however many
  // parts clash.
  std::string Take(const std::string& part);

 private:
  std::unordered_set<std::u16string, TextHash> taken_;  // the keys of the parts given
  // By the key of a part asked for more than once, the next counter to try.
  std::unordered_map<std::u16string, size_t, TextHash> counters_;
};

// The GUID of a note, 32 hexadecimal digits: a 128-bit hash (FNV-1a) of the
// root deck, the fiche's path below the exported folder, the term's text and
// its rank among the equal terms of its fiche (0 for the first). The same
// values give the same GUID on every machine and in every run.
std::string AnkiGuid(std::string_view root_deck, std::string_view fiche_path,
                     std::u16string_view term, size_t rank);

// The GUIDs of the notes of one fiche, as AnkiGuid gives them: the root deck
// and the fiche's path are hashed once for all its notes.
class AnkiFicheGuids {
 public:
  AnkiFicheGuids(std::string_view root_deck, std::string_view fiche_path);
  std::string Of(std::u16string_view term, size_t rank) const;

 private:
  __extension__ typedef unsigned __int128 Hash;
  // FNV-1a of one byte; the prime 2^88 + 0x13B as a shift and a small
  // product, modulo 2^128.
  static Hash Step(Hash hash, uint8_t byte) {
    hash ^= byte;
    return (hash << 88) + hash * 0x13B;
  }
  // FNV-1a over `bytes`, from `hash`.
  static Hash Hashed(Hash hash, std::string_view bytes);
  Hash start_;  // after the root deck and the path
};

}  // namespace quillane

#endif  // QUILLANE_EXPORT_ANKI_NOTES_H_
