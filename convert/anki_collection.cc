/*
 * Reads an SQLite image in memory and groups its notes by deck. Database sets its limits before it
 * attaches the caller's bytes, then runs each query through Select, where an SQLite error becomes
 * a PackageFault. ReadAnkiCollection loads the deck names first, then picks one deck for each note
 * from the cards, and last walks the notes alongside that list. The walk relies on both being
 * sorted by note id. The image is used in place, so it must stay alive and unchanged as long as
 * the Database does.
 */
#include "convert/anki_collection.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "convert/anki_archive.h"
#include "convert/protobuf_field.h"
#include "fiche/case_fold.h"
#include "platform/utf.h"

namespace quillane {

namespace {

// The explicit length 16 keeps the closing NUL, which is part of the header.
constexpr std::string_view kHeader("SQLite format 3\0", 16);
constexpr int64_t kDefaultDeck = 1;

// The virtual machine's steps, in thousands, that reading a database may
// take: linear in its size, far above what a sound one needs.
struct WorkBudget {
  // Shared by all statements of one Database, so many small queries use it up as one long query
  // does.
  uint64_t left = 0;
};

int CountWork(void* budget) {
  auto* work = static_cast<WorkBudget*>(budget);
  if (work->left == 0) return 1;  // interrupts the statement
  --work->left;
  return 0;
}

// Anki's names compare by `unicase` (case folded); nothing here sorts by it,
// but a schema that names it must find it.
int CompareUnicase(void*, int a_size, const void* a, int b_size, const void* b) {
  // Both names are folded before they are compared, so names that differ only in case come out
  // equal, by UTF-16 code unit otherwise.
  const std::u16string left =
      FoldCase(Utf8ToUtf16(std::string_view(static_cast<const char*>(a), a_size)));
  const std::u16string right =
      FoldCase(Utf8ToUtf16(std::string_view(static_cast<const char*>(b), b_size)));
  return left.compare(right);
}

class Database {
 public:
  explicit Database(std::string& bytes) {
    // The database header takes 100 bytes; this check also makes the accesses to bytes 18 and 19
    // below valid.
    if (bytes.size() < 100 || std::string_view(bytes).substr(0, 16) != kHeader) {
      throw PackageFault("not an SQLite database");
    }
    // A database in WAL mode would look for its log: read it as one without.
    if (bytes[18] == 2) bytes[18] = 1;
    if (bytes[19] == 2) bytes[19] = 1;
    sqlite3* opened = nullptr;
    const int open =
        sqlite3_open_v2(":memory:", &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_.reset(opened);  // closed by the member, even when this constructor throws
    if (open != SQLITE_OK) throw std::bad_alloc();
    int done = 0;
    // These switches and the limits below are set while the connection is still empty, so they
    // already hold when the schema of `bytes` is first read.
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, &done);
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &done);
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_ENABLE_VIEW, 0, &done);
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &done);
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &done);
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_DQS_DML, 0, &done);
    sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_DQS_DDL, 0, &done);
    // A value cannot usefully be longer than the file: 5,000,000 bytes give that same limit, while
    // a 10,000 byte file gets 1,048,576. The upper bound also keeps the cast to int in range.
    const int length = static_cast<int>(std::clamp<uint64_t>(bytes.size(), 1 << 20, 1'000'000'000));
    sqlite3_limit(db_.get(), SQLITE_LIMIT_LENGTH, length);
    sqlite3_limit(db_.get(), SQLITE_LIMIT_SQL_LENGTH, 100'000);
    sqlite3_limit(db_.get(), SQLITE_LIMIT_COLUMN, 200);
    sqlite3_limit(db_.get(), SQLITE_LIMIT_EXPR_DEPTH, 100);
    sqlite3_limit(db_.get(), SQLITE_LIMIT_COMPOUND_SELECT, 4);
    sqlite3_limit(db_.get(), SQLITE_LIMIT_VDBE_OP, 100'000);
    sqlite3_limit(db_.get(), SQLITE_LIMIT_FUNCTION_ARG, 8);
    sqlite3_limit(db_.get(), SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db_.get(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, 100);
    sqlite3_limit(db_.get(), SQLITE_LIMIT_TRIGGER_DEPTH, 1);
    sqlite3_limit(db_.get(), SQLITE_LIMIT_WORKER_THREADS, 0);
    // A 4,000,000 byte file gets 2,000,000 calls of CountWork, about 1000 steps each; the fixed
    // million leaves small files enough.
    work_.left = bytes.size() / 4 + 1'000'000;
    sqlite3_progress_handler(db_.get(), 1000, CountWork, &work_);
    sqlite3_create_collation(db_.get(), "unicase", SQLITE_UTF8, nullptr, CompareUnicase);
    // Without a flag that hands over ownership, SQLite neither frees nor resizes `bytes`; the
    // caller's string keeps it.
    if (sqlite3_deserialize(db_.get(), "main", reinterpret_cast<unsigned char*>(bytes.data()),
                            static_cast<sqlite3_int64>(bytes.size()),
                            static_cast<sqlite3_int64>(bytes.size()),
                            SQLITE_DESERIALIZE_READONLY) != SQLITE_OK) {
      Fail();
    }
    Run("PRAGMA cell_size_check = ON");
    Run("PRAGMA trusted_schema = OFF");
    Run("PRAGMA query_only = ON");
    // Pages are read where they lie in `bytes` rather than copied into a cache.
    Run(("PRAGMA mmap_size = " + std::to_string(bytes.size())).c_str());
  }
  // The progress handler holds the address of `work_`, so a Database must stay where it was built.
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  [[noreturn]] void Fail() const {
    // A spent budget surfaces as a plain interrupt from SQLite, so it is told apart here, before
    // the general message.
    if (work_.left == 0) throw PackageFault("database: too much work for its size");
    throw PackageFault(std::string("database: ") + sqlite3_errmsg(db_.get()));
  }

  // Runs `sql`, calling `row` for each row of its result.
  template <typename Row>
  void Select(const char* sql, Row row, std::string_view parameter = {}) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_.get(), sql, -1, &raw, nullptr) != SQLITE_OK) Fail();
    // Finalizes the statement on every way out, also when `row` or Fail throws.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (!parameter.empty()) {
      // SQLITE_STATIC makes no copy: `parameter` must live until the statement is finalized, which
      // happens before Select returns.
      sqlite3_bind_text(raw, 1, parameter.data(), static_cast<int>(parameter.size()),
                        SQLITE_STATIC);
    }
    for (;;) {
      const int step = sqlite3_step(raw);
      if (step == SQLITE_DONE) return;
      if (step != SQLITE_ROW) Fail();
      row(raw);
    }
  }

  void Run(const char* sql) {
    Select(sql, [](sqlite3_stmt*) {});
  }

  // Whether the schema holds an ordinary table `name` (not a view, not a
  // virtual table or one of its shadow tables), as SQLite itself tells it.
  bool HasTable(std::string_view name) {
    // Stays false when no row comes back, that is, when the name is unknown.
    bool table = false;
    Select(
        "SELECT type FROM pragma_table_list WHERE schema = 'main' AND name = ?1 COLLATE NOCASE",
        [&](sqlite3_stmt* row) { table = Text(row, 0) == "table"; }, name);
    return table;
  }

  void RequireTable(std::string_view name) {
    if (!HasTable(name)) throw PackageFault("database: no table " + std::string(name));
  }

  static std::string_view Text(sqlite3_stmt* row, int column) {
    // The text is fetched before its length, because the fetch may convert the value and so change
    // its byte count. The view holds only until the next step of the statement; NULL gives an
    // empty one.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
    if (text == nullptr) return {};
    return {text, static_cast<size_t>(sqlite3_column_bytes(row, column))};
  }

  static int64_t Integer(sqlite3_stmt* row, int column) {
    // SQLite would quietly turn text such as "abc" into 0, so the stored type is checked first.
    if (sqlite3_column_type(row, column) != SQLITE_INTEGER) {
      throw PackageFault("database: a value that should be a number is not");
    }
    return sqlite3_column_int64(row, column);
  }

 private:
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db_{nullptr, sqlite3_close};
  WorkBudget work_;
};

struct DeckName {
  std::vector<std::string> path;
  bool filtered = false;
};

// Returns at least one part, even for an empty name: "a::b" gives "a" and "b", "" gives one empty
// part. ReadAnkiCollection relies on a path never being empty.
std::vector<std::string> SplitName(std::string_view name, std::string_view separator) {
  std::vector<std::string> parts;
  for (;;) {
    const size_t at = name.find(separator);
    parts.emplace_back(name.substr(0, at));
    if (at == std::string_view::npos) return parts;
    name.remove_prefix(at + separator.size());
  }
}

std::map<int64_t, DeckName> ReadDecks(Database& database) {
  std::map<int64_t, DeckName> decks;
  if (database.HasTable("decks")) {
    database.Select("SELECT id, name, kind FROM decks", [&](sqlite3_stmt* row) {
      DeckName& deck = decks[Database::Integer(row, 0)];
      deck.path = SplitName(Database::Text(row, 1), "\x1f");
      const auto* kind = static_cast<const char*>(sqlite3_column_blob(row, 2));
      const std::string_view message(kind ? kind : "",
                                     static_cast<size_t>(sqlite3_column_bytes(row, 2)));
      // The mere presence of field 2 marks the deck as filtered; a NULL or empty blob has no such
      // field.
      deck.filtered = FindProtobufField(message, 2).has_value();  // DeckKind.filtered
    });
  } else {
    database.RequireTable("col");
    // The JSON object is keyed by deck id as text, hence the cast. A missing `dyn` comes back as
    // NULL, which reads as 0: not filtered.
    database.Select(
        "SELECT CAST(d.key AS INTEGER), json_extract(d.value, '$.name'),"
        " json_extract(d.value, '$.dyn') FROM json_each((SELECT decks FROM col LIMIT 1)) AS d",
        [&](sqlite3_stmt* row) {
          DeckName& deck = decks[Database::Integer(row, 0)];
          deck.path = SplitName(Database::Text(row, 1), "::");
          deck.filtered = sqlite3_column_int64(row, 2) != 0;
        });
  }
  // Cards of unknown decks are sent to this id, so it must exist for the later lookup of its path.
  if (decks.count(kDefaultDeck) == 0) decks[kDefaultDeck].path = {"Default"};
  return decks;
}

// The deck of each note that has one, by note id.
std::vector<std::pair<int64_t, int64_t>> ReadNoteDecks(Database& database,
                                                       const std::map<int64_t, DeckName>& decks) {
  database.RequireTable("cards");
  std::vector<std::pair<int64_t, int64_t>> note_decks;
  // The order puts a note's cards together, lowest `ord` first, so comparing with the last entry
  // is enough to keep one deck per note, and the result is sorted by note.
  database.Select("SELECT nid, did, odid FROM cards ORDER BY nid, ord", [&](sqlite3_stmt* row) {
    const int64_t note = Database::Integer(row, 0);
    if (!note_decks.empty() && note_decks.back().first == note) return;
    // A card with did 5 and odid 3 counts for deck 3; with odid 0 it counts for deck 5, and is
    // passed over if that one is filtered.
    const int64_t original = Database::Integer(row, 2);
    int64_t deck = original != 0 ? original : Database::Integer(row, 1);
    const auto it = decks.find(deck);
    if (it == decks.end()) {
      deck = kDefaultDeck;
    } else if (it->second.filtered) {
      return;  // a filtered deck owns no card; a later card may tell the deck
    }
    note_decks.emplace_back(note, deck);
  });
  return note_decks;
}

}  // namespace

std::vector<AnkiDeck> ReadAnkiCollection(std::string& bytes) {
  Database database(bytes);
  database.RequireTable("notes");
  const std::map<int64_t, DeckName> names = ReadDecks(database);
  const std::vector<std::pair<int64_t, int64_t>> note_decks = ReadNoteDecks(database, names);

  std::map<int64_t, AnkiDeck> decks;
  size_t next = 0;  // in note_decks, which is in note order as the notes are
  database.Select("SELECT id, flds FROM notes ORDER BY id", [&](sqlite3_stmt* row) {
    const int64_t note = Database::Integer(row, 0);
    while (next < note_decks.size() && note_decks[next].first < note) ++next;
    // With decks known for notes 3 and 8, note 5 stops at the entry of 8 and is skipped; the entry
    // stays for note 8.
    if (next == note_decks.size() || note_decks[next].first != note) return;
    const int64_t deck_id = note_decks[next].second;
    AnkiDeck& deck = decks[deck_id];
    // An empty path means the entry was just created. The `at` below finds its id, since
    // ReadNoteDecks gives only ids from `names` or the default one.
    if (deck.path.empty()) {
      deck.id = deck_id;
      deck.path = names.at(deck_id).path;
    }
    const std::string_view fields = Database::Text(row, 1);
    // Fields are split by U+001F: "Hund", "dog" and "extra" give the term "Hund" and the
    // translation "dog", and the rest is dropped.
    const size_t first_end = fields.find('\x1f');
    std::string_view translation;
    if (first_end != std::string_view::npos) {
      translation = fields.substr(first_end + 1);
      translation = translation.substr(0, translation.find('\x1f'));
    }
    // AddNote copies both views, which end with this row.
    deck.AddNote(fields.substr(0, first_end), translation);
  });
  std::vector<AnkiDeck> result;
  result.reserve(decks.size());
  // The map hands the decks over in ascending id order.
  for (auto& [id, deck] : decks) result.push_back(std::move(deck));
  return result;
}

}  // namespace quillane
