#include "testing/anki_package_builder.h"

#include <sqlite3.h>
#include <unistd.h>
#include <zip.h>
#include <zstd.h>

#include <algorithm>
#include <stdexcept>

namespace quillane {

namespace {

void Check(int code, sqlite3* db) {
  if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
    throw std::runtime_error(sqlite3_errmsg(db));
  }
}

void Exec(sqlite3* db, const std::string& sql) {
  Check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted + "'";
}

// A JSON string of `text` (tests use printable names).
std::string Json(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  for (;;) {
    const size_t at = text.find(separator);
    parts.emplace_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + separator.size());
  }
}

constexpr const char* kNotesAndCards =
    "CREATE TABLE notes (id integer PRIMARY KEY, guid text NOT NULL, mid integer NOT NULL,"
    " mod integer NOT NULL, usn integer NOT NULL, tags text NOT NULL, flds text NOT NULL,"
    " sfld integer NOT NULL, csum integer NOT NULL, flags integer NOT NULL, data text NOT NULL);"
    "CREATE TABLE cards (id integer PRIMARY KEY, nid integer NOT NULL, did integer NOT NULL,"
    " ord integer NOT NULL, mod integer NOT NULL, usn integer NOT NULL, type integer NOT NULL,"
    " queue integer NOT NULL, due integer NOT NULL, ivl integer NOT NULL, factor integer NOT NULL,"
    " reps integer NOT NULL, lapses integer NOT NULL, left integer NOT NULL, odue integer NOT NULL,"
    " odid integer NOT NULL, flags integer NOT NULL, data text NOT NULL);"
    "CREATE INDEX ix_cards_nid ON cards (nid);";

}  // namespace

std::string AnkiDatabaseBytes(int schema, const TestCollection& collection, NotesShape notes) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  Exec(db, kNotesAndCards);
  Exec(db,
       "CREATE TABLE col (id integer PRIMARY KEY, crt integer NOT NULL, mod integer NOT NULL,"
       " scm integer NOT NULL, ver integer NOT NULL, dty integer NOT NULL, usn integer NOT NULL,"
       " ls integer NOT NULL, conf text NOT NULL, models text NOT NULL, decks text NOT NULL,"
       " dconf text NOT NULL, tags text NOT NULL)");
  std::string decks_json = "{";
  if (schema == 18) {
    sqlite3_create_collation(db, "unicase", SQLITE_UTF8, nullptr,
                             [](void*, int a_size, const void* a, int b_size, const void* b) {
                               const int common = std::min(a_size, b_size);
                               const int order =
                                   sqlite3_strnicmp(static_cast<const char*>(a),
                                                    static_cast<const char*>(b), common);
                               return order != 0 ? order : a_size - b_size;
                             });
    Exec(db,
         "CREATE TABLE decks (id integer PRIMARY KEY NOT NULL, name text NOT NULL COLLATE unicase,"
         " mtime_secs integer NOT NULL, usn integer NOT NULL, common blob NOT NULL,"
         " kind blob NOT NULL);"
         "CREATE INDEX idx_decks_name ON decks (name);"
         "CREATE TABLE notetypes (id integer NOT NULL PRIMARY KEY, name text NOT NULL,"
         " mtime_secs integer NOT NULL, usn integer NOT NULL, config blob NOT NULL);"
         "CREATE TABLE fields (ntid integer NOT NULL, ord integer NOT NULL, name text NOT NULL,"
         " config blob NOT NULL, PRIMARY KEY (ntid, ord)) without rowid;");
    for (const TestDeck& deck : collection.decks) {
      // DeckKind: field 1 normal, field 2 filtered, each an empty message here.
      const char* kind = deck.filtered ? "x'1200'" : "x'0a00'";
      Exec(db, "INSERT INTO decks VALUES (" + std::to_string(deck.id) + ", " +
                   Quoted(Joined(Split(deck.name, "::"), "\x1f")) + ", 0, 0, x''," + kind + ")");
    }
  } else {
    for (const TestDeck& deck : collection.decks) {
      if (decks_json.size() > 1) decks_json += ",";
      decks_json += "\"" + std::to_string(deck.id) + "\":{\"id\":" + std::to_string(deck.id) +
                    ",\"name\":" + Json(deck.name) + ",\"dyn\":" + (deck.filtered ? "1" : "0") +
                    "}";
    }
  }
  decks_json += "}";
  Exec(db, "INSERT INTO col VALUES (1, 0, 0, 0, " + std::to_string(schema) + ", 0, 0, 0, '{}', " +
               (schema == 18 ? "''" : "'{}'") + ", " + Quoted(schema == 18 ? "" : decks_json) +
               ", '{}', '{}')");
  int64_t card_id = 1;
  for (const TestNote& note : collection.notes) {
    Exec(db, "INSERT INTO notes VALUES (" + std::to_string(note.id) + ", 'g', 1, 0, 0, '', " +
                 Quoted(Joined(note.fields, "\x1f")) + ", 0, 0, 0, '')");
    for (size_t ord = 0; ord < note.cards.size(); ++ord) {
      const TestCard& card = note.cards[ord];
      Exec(db, "INSERT INTO cards VALUES (" + std::to_string(card_id++) + ", " +
                   std::to_string(note.id) + ", " + std::to_string(card.deck) + ", " +
                   std::to_string(ord) + ", 0,0,0,0,0,0,0,0,0,0,0, " +
                   std::to_string(card.original_deck) + ", 0, '')");
    }
  }
  if (notes == NotesShape::kView) {
    Exec(db,
         "ALTER TABLE notes RENAME TO kept_notes; CREATE VIEW notes AS SELECT * FROM kept_notes");
  } else if (notes == NotesShape::kVirtualTable) {
    Exec(db,
         "ALTER TABLE notes RENAME TO kept_notes;"
         "CREATE VIRTUAL TABLE notes USING fts5(id, flds, content='kept_notes');");
  }
  sqlite3_int64 size = 0;
  unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
  std::string bytes(reinterpret_cast<char*>(data), static_cast<size_t>(size));
  sqlite3_free(data);
  sqlite3_close(db);
  return bytes;
}

std::string ZipBytes(const std::vector<std::pair<std::string, std::string>>& members) {
  char path[] = "/tmp/quillane-anki-test-XXXXXX";
  const int fd = mkstemp(path);
  close(fd);
  int error = 0;
  zip_t* archive = zip_open(path, ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("zip_open");
  for (const auto& [name, bytes] : members) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  }
  if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
  std::string bytes;
  if (FILE* file = fopen(path, "rb")) {
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
    fclose(file);
  }
  unlink(path);
  return bytes;
}

std::string ZstdBytes(std::string_view bytes, bool declare_size) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, declare_size ? 1 : 0);
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  ZSTD_outBuffer output = {out.data(), out.size(), 0};
  ZSTD_inBuffer input = {bytes.data(), bytes.size(), 0};
  if (!declare_size) {
    // A stream: the size is never told to the encoder.
    while (input.pos < input.size) ZSTD_compressStream2(context, &output, &input, ZSTD_e_continue);
  }
  while (ZSTD_compressStream2(context, &output, &input, ZSTD_e_end) != 0) {
  }
  ZSTD_freeCCtx(context);
  out.resize(output.pos);
  return out;
}

std::string AnkiMetaBytes(uint64_t version) {
  std::string meta = "\x08";
  do {
    meta += static_cast<char>((version & 0x7F) | (version > 0x7F ? 0x80 : 0));
    version >>= 7;
  } while (version != 0);
  return meta;
}

std::string AnkiPackageBytes(int version, const TestCollection& collection, bool with_meta) {
  const TestCollection stub = {{{1, "Default"}},
                               {{1,
                                 {"Please update to the latest Anki version, then import "
                                  "the .colpkg/.apkg file again.",
                                  ""},
                                 {{1}}}}};
  std::vector<std::pair<std::string, std::string>> members;
  switch (version) {
    case 1:
      members.emplace_back("collection.anki2", AnkiDatabaseBytes(11, collection));
      break;
    case 2:
      members.emplace_back("collection.anki2", AnkiDatabaseBytes(11, stub));
      members.emplace_back("collection.anki21", AnkiDatabaseBytes(11, collection));
      break;
    default:
      members.emplace_back("collection.anki2", AnkiDatabaseBytes(11, stub));
      members.emplace_back("collection.anki21b",
                           ZstdBytes(AnkiDatabaseBytes(18, collection), false));
      with_meta = true;
  }
  if (with_meta) members.emplace_back("meta", AnkiMetaBytes(version));
  members.emplace_back("media", version == 3 ? std::string() : "{}");
  return ZipBytes(members);
}

}  // namespace quillane
