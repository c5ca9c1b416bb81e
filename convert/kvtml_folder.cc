#include "convert/kvtml_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <utility>

#include "convert/kvtml2_reader.h"
#include "convert/kvtml_lines.h"
#include "fiche/fiche_lines.h"
#include "platform/error.h"
#include "platform/new_file.h"
#include "platform/read_file.h"
#include "platform/utf.h"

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

// At the root the folder already ends in "/", and the path holds two in a row.
std::string JoinPath(const std::string& folder, std::string_view name) {
  std::string path = folder;
  path += '/';
  path += name;
  return path;
}

// An open folder, closed when it goes.
class FolderHandle {
 public:
  explicit FolderHandle(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~FolderHandle() {
    if (fd_ >= 0) close(fd_);
  }
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

// True when something that is not a folder has `name`; a folder of that name
// does not count, nor does a name that cannot be looked at.
bool FileExists(int folder_fd, const std::string& name) {
  struct stat st;
  return fstatat(folder_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode);
}

// The one step from a KVTML file to the lines of its fiche. `source` is a
// buffer kept across the files of a run.
FicheLines ReadKvtmlFiche(const std::string& kvtml_path, const ConvertSetup& setup,
                          const ConvertObserver& observer, FicheLines& source) {
  std::string bytes;
  if (ReadWholeFile(kvtml_path, bytes) != ReadFailure::kNone) throw CannotOpenFile(kvtml_path);
  try {
    // Today's KVTML is XML through and through; only the old form is read by lines.
    bool read_as_code_page = false;
    if (std::optional<FicheLines> fiche =
            ReadKvtmlVersion2(bytes, kvtml_path, setup.code_page, read_as_code_page)) {
      if (read_as_code_page && observer.read_as_code_page) observer.read_as_code_page(kvtml_path);
      return std::move(*fiche);
    }
    source.Decode(bytes, setup.code_page);
  } catch (const std::bad_alloc&) {
    throw CannotOpenFile(kvtml_path);  // too large for memory, as when it cannot be read
  }
  return ConvertKvtmlLines(source, setup.code_page, setup.accents);
}

// Writes `bytes` as base + "+"... + ".fic" in the folder, under the first name
// that no file has; returns the fiche's path.
std::string WriteFiche(const FolderHandle& folder, const std::string& folder_path,
                       const std::string& base, std::string_view bytes) {
  std::string stem = base;
  for (;;) {
    const std::string name = stem + std::string(kFicheEnding);
    if (FileExists(folder.fd(), name)) {
      stem += '+';
      continue;
    }
    switch (WriteNewFile(folder.fd(), name, bytes)) {
      case NewFileResult::kWritten:
        return JoinPath(folder_path, name);
      case NewFileResult::kTaken:
        // A file that appeared since the test: try the next name. A folder of
        // that name cannot be replaced by a fiche.
        if (FileExists(folder.fd(), name)) {
          stem += '+';
          continue;
        }
        [[fallthrough]];
      case NewFileResult::kFailed:
        throw CannotCreateFile(JoinPath(folder_path, name));
    }
  }
}

}  // namespace

std::optional<std::string> ChooseKvtmlFolder(std::string_view folder_text,
                                             std::string_view current_folder) {
  if (folder_text.empty()) return std::nullopt;
  std::filesystem::path path{std::string(folder_text)};
  if (path.is_relative()) path = std::filesystem::path(std::string(current_folder)) / path;
  std::string folder = path.lexically_normal().string();
  if (folder.empty() || folder.front() != '/') return std::nullopt;
  // "voc.kvtml/" and "voc.kvtml/." name nothing.
  const bool must_be_folder = folder.back() == '/';
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();

  struct stat st;
  if (stat(folder.c_str(), &st) != 0) return std::nullopt;
  if (!S_ISDIR(st.st_mode)) {
    if (must_be_folder) return std::nullopt;
    folder = std::filesystem::path(folder).parent_path().string();
    if (folder.empty()) folder = "/";
  }
  if (FolderHandle(folder).fd() < 0) return std::nullopt;
  return folder;
}

std::vector<std::string> ListKvtmlNames(const std::string& folder, const Collation& collation) {
  std::vector<std::pair<std::string, std::string>> keyed;  // sort key, name
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return {};
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.front() == '.' || !EndsWithKvtml(name)) continue;
    if (entry->d_type != DT_REG) {
      struct stat st;
      if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
      if (fstatat(fd, entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    keyed.emplace_back(collation.SortKey(Utf8ToUtf16(name)), std::string(name));
  }
  closedir(dir);
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> names;
  names.reserve(keyed.size());
  for (auto& [key, name] : keyed) names.push_back(std::move(name));
  return names;
}

std::string KvtmlBaseName(std::string_view name) {
  if (EndsWithKvtml(name)) name.remove_suffix(kKvtmlEnding.size());
  return std::string(name);
}

ConvertReport ConvertKvtmlFolder(std::string_view folder_text, const ConvertSetup& setup,
                                 std::string& last_folder, const ConvertObserver& observer) {
  if (std::optional<std::string> chosen = ChooseKvtmlFolder(folder_text, setup.current_folder)) {
    last_folder = std::move(*chosen);
  }
  ConvertReport report;
  report.folder = last_folder;
  const std::vector<std::string> names = ListKvtmlNames(report.folder, setup.collation);
  const FolderHandle folder(report.folder);

  const size_t total = names.size();
  if (observer.progress) observer.progress(0, total);
  FicheLines source;
  for (size_t i = 0; i < total; ++i) {
    if (observer.progress) observer.progress(i + 1, total);
    const FicheLines fiche =
        ReadKvtmlFiche(JoinPath(report.folder, names[i]), setup, observer, source);
    report.fiches.push_back(
        WriteFiche(folder, report.folder, KvtmlBaseName(names[i]), fiche.Bytes()));
    if (observer.fiche_written) observer.fiche_written(report.fiches.back());
  }
  return report;
}

}  // namespace quillane
