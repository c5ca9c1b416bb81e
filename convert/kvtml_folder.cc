#include "convert/kvtml_folder.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "convert/anki_convert.h"
#include "convert/anki_package.h"
#include "convert/kvtml2_reader.h"
#include "convert/kvtml_lines.h"
#include "fiche/fiche_lines.h"
#include "platform/error.h"
#include "platform/free_name.h"
#include "platform/path.h"
#include "platform/read_file.h"
#include "work/in_order_work.h"

namespace quillane {

namespace {

constexpr std::string_view kKvtmlEnding = ".kvtml";
constexpr std::string_view kFicheEnding = ".fic";
// The bytes of the fiches made ahead of the one written next.
constexpr size_t kHeldFicheBytes = size_t{16} << 20;
// Descriptors that writing a fiche or a package's folder holds, besides the
// folder converted.
constexpr size_t kWritingHandles = 4;

bool EndsWithKvtml(std::string_view name) {
  if (name.size() < kKvtmlEnding.size()) return false;
  const std::string_view ending = name.substr(name.size() - kKvtmlEnding.size());
  return std::equal(ending.begin(), ending.end(), kKvtmlEnding.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

bool IsVisibleKvtmlName(std::string_view name) {
  return !name.starts_with('.') && (EndsWithKvtml(name) || IsAnkiPackageName(name));
}

// A file of the folder made into the bytes of its fiche, or why it could not be.
struct ConvertedFile {
  bool package = false;  // an Anki package, converted when its turn comes
  std::string fiche;
  bool read_as_code_page = false;  // a KVTML version 2 file read in the code page
  std::exception_ptr failure;      // the error that ends the run at this file
};

// Thrown by a step that is not alone when memory runs short: the file is
// converted again once no other is.
struct ShortOfMemory {};

// The buffers that one thread keeps from file to file.
struct FileBuffers {
  std::string bytes;
  FicheLines source;
};

// The one step from a KVTML file to the lines of its fiche.
FicheLines ReadKvtmlFiche(const Folder& folder, const std::string& name, const ConvertSetup& setup,
                          bool alone, bool& read_as_code_page, FileBuffers& buffers) {
  const std::string kvtml_path = JoinPath(folder.path(), name);
  const ReadFailure failure =
      setup.file_system.ReadFile(folder, name, buffers.bytes, FicheLines::kLoadMemoryFactor);
  if (failure == ReadFailure::kTooLarge && !alone) throw ShortOfMemory();
  if (failure != ReadFailure::kNone) throw CannotOpenFile(kvtml_path);
  try {
    // Today's KVTML is XML through and through; only the old form is read by lines.
    if (std::optional<FicheLines> fiche =
            ReadKvtmlVersion2(buffers.bytes, kvtml_path, setup.code_page, read_as_code_page,
                              &setup.file_system.Memory())) {
      return std::move(*fiche);
    }
    buffers.source.Decode(buffers.bytes, setup.code_page, &setup.file_system.Memory());
  } catch (const std::bad_alloc&) {
    if (!alone) throw ShortOfMemory();
    throw CannotOpenFile(kvtml_path);  // too large for memory, as when it cannot be read
  }
  return ConvertKvtmlLines(buffers.source, setup.code_page, setup.accents);
}

// The step for any file of the run; nothing when it is not alone and ran out
// of memory.
std::optional<ConvertedFile> ConvertFile(const Folder& folder, const std::string& name,
                                         const ConvertSetup& setup, bool alone,
                                         FileBuffers& buffers) {
  ConvertedFile converted;
  if (IsAnkiPackageName(name)) {
    converted.package = true;
    return converted;
  }
  try {
    converted.fiche =
        ReadKvtmlFiche(folder, name, setup, alone, converted.read_as_code_page, buffers).Bytes();
  } catch (const ShortOfMemory&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    if (!alone) return std::nullopt;
    converted.failure = std::current_exception();
  } catch (...) {
    converted.failure = std::current_exception();
  }
  return converted;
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

ConvertSetup ConvertSetupFor(FileSystem& file_system, const CodePage& code_page,
                             const Collation& collation, std::string current_folder) {
  return {file_system, code_page, AccentTable::For(code_page), collation,
          std::move(current_folder)};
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
  // The fiches are made on every CPU, and written here one after the other in
  // name order, each under the name free when its turn comes. Each thread
  // holds a file open while it reads; the writing here holds a few more (the
  // new fiche, a package's folders), so a low descriptor limit means fewer
  // threads, down to this one alone, as a run on one thread needs.
  const size_t handles = setup.file_system.HandlesLeft();
  const size_t threads = std::clamp<size_t>(handles - std::min(handles, kWritingHandles), 1,
                                            std::max<size_t>(1, setup.threads));
  MakeInOrder<ConvertedFile>(
      total, threads, WorkWindow{4 * threads, kHeldFicheBytes},
      [&] {
        return [&, buffers = FileBuffers()](size_t i, bool alone) mutable {
          return ConvertFile(*folder, names[i], setup, alone, buffers);
        };
      },
      [](const ConvertedFile& converted) { return converted.fiche.size(); },
      [&](size_t i, ConvertedFile& converted) {
        if (observer.progress) observer.progress(i + 1, total);
        if (converted.failure) std::rethrow_exception(converted.failure);
        if (converted.package) {
          for (std::string& fiche : ConvertAnkiPackage(setup.file_system, *folder, names[i])) {
            report.fiches.push_back(std::move(fiche));
            if (observer.fiche_written) observer.fiche_written(report.fiches.back());
          }
          return;
        }
        if (converted.read_as_code_page && observer.read_as_code_page) {
          observer.read_as_code_page(JoinPath(folder->path(), names[i]));
        }
        report.fiches.push_back(JoinPath(
            report.folder, CreateUnderFreeName(setup.file_system, *folder, KvtmlBaseName(names[i]),
                                               kFicheEnding, converted.fiche)));
        converted.fiche = std::string();
        if (observer.fiche_written) observer.fiche_written(report.fiches.back());
      });
  return report;
}

}  // namespace quillane
