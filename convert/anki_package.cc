/*
 * Finds which archive member holds the collection, reads it and inflates it if needed; the rest
 * recognises package names and words the error. CollectionMember's choice also settles whether
 * ReadAnkiDatabase runs zstd afterwards.
 */
#include "convert/anki_package.h"

#include <array>
#include <optional>

#include "convert/protobuf_field.h"
#include "platform/utf.h"

namespace quillane {

namespace {

// In lower case, as EndsWithFolded folds only the name's letters.
constexpr std::array<std::string_view, 2> kEndings = {".apkg", ".colpkg"};

bool EndsWithFolded(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    const char c = tail[i];
    if ((c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) != ending[i]) return false;
  }
  return true;
}

// The member holding the collection, and whether it is zstd-compressed.
std::pair<std::string, bool> CollectionMember(const ZipArchive& archive, const MemoryFitsFn& fits) {
  if (!archive.Has("meta")) {
    return {archive.Has("collection.anki21") ? "collection.anki21" : "collection.anki2", false};
  }
  const std::optional<ProtobufField> version = FindProtobufField(archive.Read("meta", fits), 1);
  // A missing field, or one that is not a varint (wire type 0), counts as version 0 and so ends in
  // the default case.
  switch (version && version->wire_type == 0 ? version->varint : 0) {
    case 1:
      return {"collection.anki2", false};
    case 2:
      return {"collection.anki21", false};
    case 3:
      return {"collection.anki21b", true};
    default:
      throw PackageFault("package version too new");
  }
}

}  // namespace

bool IsAnkiPackageName(std::string_view name) {
  for (std::string_view ending : kEndings) {
    if (EndsWithFolded(name, ending)) return true;
  }
  return false;
}

std::string AnkiPackageBaseName(std::string_view name) {
  for (std::string_view ending : kEndings) {
    if (EndsWithFolded(name, ending)) {
      name.remove_suffix(ending.size());
      // One ending at most comes off: "a.colpkg.apkg" gives "a.colpkg".
      break;
    }
  }
  return std::string(name);
}

std::string ReadAnkiDatabase(std::string bytes, const MemoryFitsFn& fits) {
  std::string database;
  // Kept outside the block, since the archive must be gone before its bytes are released but the
  // answer is needed after.
  bool compressed = false;
  {
    const ZipArchive archive(bytes);
    const auto [member, zstd] = CollectionMember(archive, fits);
    database = archive.Read(member, fits);
    compressed = zstd;
  }
  // The swap hands the buffer to a temporary that frees it at once; clear() could keep the
  // capacity.
  std::string().swap(bytes);
  if (compressed) database = InflateZstd(database, fits);
  return database;
}

Error UnreadableAnkiPackage(std::string_view path, std::string_view cause) {
  return Error("Paquet Anki illisible / Unreadable Anki package: " + PrintableUtf8(path) + " (" +
               PrintableUtf8(cause) + ")");
}

}  // namespace quillane
