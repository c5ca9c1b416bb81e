// The notes of an Anki collection database (SQLite, schema 11 or 18), read
// as outside input: opened read-only from memory, with every feature that a
// hostile database could turn against its reader switched off.
#ifndef QUILLANE_CONVERT_ANKI_COLLECTION_H_
#define QUILLANE_CONVERT_ANKI_COLLECTION_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillane {

// A deck and its notes' first two fields as stored (HTML, UTF-8 as far as the
// database holds it), by note id: the order of creation. The fields lie one
// after another in one text, so that a note costs no allocation of its own.
class AnkiDeck {
 public:
  int64_t id = 0;
  std::vector<std::string> path;  // the deck name's parts, from the top deck down

  size_t NoteCount() const { return ends_.size() / 2; }
  std::string_view Term(size_t note) const { return Field(2 * note); }
  // Empty for a note type of one field.
  std::string_view Translation(size_t note) const { return Field(2 * note + 1); }
  void AddNote(std::string_view term, std::string_view translation) {
    fields_ += term;
    ends_.push_back(fields_.size());
    fields_ += translation;
    ends_.push_back(fields_.size());
  }

 private:
  std::string_view Field(size_t i) const {
    const size_t start = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(fields_).substr(start, ends_[i] - start);
  }
  std::string fields_;
  std::vector<size_t> ends_;  // where each field ends in `fields_`
};

// The decks that hold notes, by deck id, each with its notes. A note belongs
// to the deck of its first card (lowest template ordinal) that lies in a
// deck that is not filtered, a card of a filtered deck counting for its
// original deck (cards.odid); a card whose deck is not known counts for the
// deck of id 1 ("Default"). A note without such a card is in no deck.
// Schema 18 (a `decks` table: names with U+001F between parts) or 11 (the
// decks as JSON in `col`, names with "::" between parts), told by the tables.
// `database` is the file's bytes; its header may be changed (a WAL database
// is read as one with a rollback journal). Only SELECTs on tables checked to
// be tables run; lengths and the work done are bounded by the database's
// size. Throws PackageFault when it is not a database, is damaged, lacks a
// table or a column, or holds values of the wrong kind.
std::vector<AnkiDeck> ReadAnkiCollection(std::string& database);

}  // namespace quillane

#endif  // QUILLANE_CONVERT_ANKI_COLLECTION_H_
