// Builds Anki packages as Anki writes them, from SQLite, zstd and libzip, so
// that tests can convert packages of every version and shape.
#ifndef QUILLANE_TESTING_ANKI_PACKAGE_BUILDER_H_
#define QUILLANE_TESTING_ANKI_PACKAGE_BUILDER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane {

struct TestDeck {
  int64_t id;
  std::string name;  // parts separated by "::"
  bool filtered = false;
};

struct TestCard {
  int64_t deck;
  int64_t original_deck = 0;  // cards.odid: set for a card in a filtered deck
};

struct TestNote {
  int64_t id;
  std::vector<std::string> fields;
  std::vector<TestCard> cards;  // by template ordinal
};

struct TestCollection {
  std::vector<TestDeck> decks;
  std::vector<TestNote> notes;
};

// The database of `collection` by schema 11 (decks as JSON in `col`) or 18
// (the `decks` table with U+001F between name parts). `notes` is a table, or
// else a view or a virtual table (FTS5) over the table that holds them.
enum class NotesShape { kTable, kView, kVirtualTable };
std::string AnkiDatabaseBytes(int schema, const TestCollection& collection,
                              NotesShape notes = NotesShape::kTable);

// A zip archive of `members` (name, bytes), deflated.
std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& members);

// One zstd frame of `bytes`, declaring its size or, as Anki's streaming
// encoder writes it, not.
std::string ZstdBytes(std::string_view bytes, bool declare_size);

// A package of `version`: 1 (collection.anki2), 2 (collection.anki21, with
// the stub collection.anki2 beside it) or 3 (collection.anki21b, zstd without
// a declared size, the stub and `meta`); `with_meta` adds `meta` to 1 and 2.
std::string AnkiPackageBytes(int version, const TestCollection& collection, bool with_meta = true);

// The `meta` member of a package of `version`.
std::string AnkiMetaBytes(uint64_t version);

}  // namespace quillane

#endif  // QUILLANE_TESTING_ANKI_PACKAGE_BUILDER_H_
