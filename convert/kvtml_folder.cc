#include "convert/kvtml_folder.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "convert/kvtml2_reader.h"
#include "convert/kvtml_lines.h"
#include "fiche/fiche_lines.h"
#include "platform/error.h"
#include "platform/free_name.h"
#include "platform/path.h"
#include "platform/read_file.h"

namespace quillane {

namespace {

constexpr std::string_view kKvtmlEnding = ".kvtml";
constexpr std::string_view kFicheEnding = ".fic";

bool EndsWithKvtml(std::string_view name) {
  if (name.size() < kKvtmlEnding.size()) return false;
  const std::string_view ending = name.substr(name.size() - kKvtmlEnding.size());
  return std::equal(ending.begin(), ending.end(), kKvtmlEnding.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

bool IsVisibleKvtmlName(std::string_view name) {
  return !name.starts_with('.') && EndsWithKvtml(name);
}

// The one step from a KVTML file to the lines of its fiche. `bytes` and `source` are
// buffers kept across the files of a run.
FicheLines ReadKvtmlFiche(const Folder& folder, const std::string& name, const ConvertSetup& setup,
                          const ConvertObserver& observer, std::string& bytes, FicheLines& source) {
  const std::string kvtml_path = JoinPath(folder.path(), name);
  if (setup.file_system.ReadFile(folder, name, bytes, FicheLines::kLoadMemoryFactor) !=
      ReadFailure::kNone) {
    throw CannotOpenFile(kvtml_path);
  }
  try {
    // Today's KVTML is XML through and through; only the old form is read by lines.
    bool read_as_code_page = false;
    if (std::optional<FicheLines> fiche = ReadKvtmlVersion2(
            bytes, kvtml_path, setup.code_page, read_as_code_page, &setup.file_system.Memory())) {
      if (read_as_code_page && observer.read_as_code_page) observer.read_as_code_page(kvtml_path);
      return std::move(*fiche);
    }
    source.Decode(bytes, setup.code_page, &setup.file_system.Memory());
  } catch (const std::bad_alloc&) {
    throw CannotOpenFile(kvtml_path);  // too large for memory, as when it cannot be read
  }
  return ConvertKvtmlLines(source, setup.code_page, setup.accents);
}

}  // namespace

std::optional<std::string> ChooseKvtmlFolder(FileSystem& file_system, std::string_view folder_text,
                                             std::string_view current_folder) {
  if (folder_text.empty()) return std::nullopt;
  // "voc.kvtml/" and "voc.kvtml/." name nothing.
  const bool must_be_folder = folder_text.ends_with('/') || folder_text.ends_with("/.");
  std::string folder = NormalPath(folder_text, current_folder);
  if (folder.empty()) return std::nullopt;
  switch (file_system.KindOf(folder)) {
    case PathKind::kNothing:
      return std::nullopt;
    case PathKind::kFolder:
      break;
    case PathKind::kOther:
      if (must_be_folder) return std::nullopt;
      folder = NormalPath("..", folder);
      break;
  }
  if (!file_system.OpenFolder(folder)) return std::nullopt;
  return folder;
}

std::vector<std::string> ListKvtmlNames(FileSystem& file_system, const Folder& folder,
                                        const Collation& collation) {
  FolderListing listing;
  if (!file_system.List(folder, IsVisibleKvtmlName, listing)) return {};
  collation.SortNames(listing.files);
  return std::move(listing.files);
}

std::string KvtmlBaseName(std::string_view name) {
  if (EndsWithKvtml(name)) name.remove_suffix(kKvtmlEnding.size());
  return std::string(name);
}

ConvertReport ConvertKvtmlFolder(std::string_view folder_text, const ConvertSetup& setup,
                                 std::string& last_folder, const ConvertObserver& observer) {
  if (std::optional<std::string> chosen =
          ChooseKvtmlFolder(setup.file_system, folder_text, setup.current_folder)) {
    last_folder = std::move(*chosen);
  }
  if (last_folder.empty()) throw FolderNotFound(folder_text);
  ConvertReport report;
  report.folder = last_folder;
  const std::unique_ptr<Folder> folder = setup.file_system.OpenFolder(report.folder);
  const std::vector<std::string> names =
      folder ? ListKvtmlNames(setup.file_system, *folder, setup.collation)
             : std::vector<std::string>();

  const size_t total = names.size();
  if (observer.progress) observer.progress(0, total);
  std::string bytes;
  FicheLines source;
  for (size_t i = 0; i < total; ++i) {
    if (observer.progress) observer.progress(i + 1, total);
    const FicheLines fiche = ReadKvtmlFiche(*folder, names[i], setup, observer, bytes, source);
    report.fiches.push_back(JoinPath(
        report.folder, CreateUnderFreeName(setup.file_system, *folder, KvtmlBaseName(names[i]),
                                           kFicheEnding, fiche.Bytes())));
    if (observer.fiche_written) observer.fiche_written(report.fiches.back());
  }
  return report;
}

}  // namespace quillane
