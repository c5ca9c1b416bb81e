#include "platform/system_files.h"

#include <algorithm>
#include <charconv>
#include <new>

#include "platform/error.h"
#include "platform/read_file.h"

namespace quillane {

namespace {

// Calls `line` for each line of `text` until it returns true.
template <typename Line>
void ForEachLine(std::string_view text, Line line) {
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    if (line(text.substr(at, end - at))) return;
    at = end + 1;
  }
}

// The first N blank-separated fields of `text` into `fields`; false when it has
// fewer.
template <size_t N>
bool SplitBlanks(std::string_view text, std::string_view (&fields)[N]) {
  size_t at = 0;
  for (std::string_view& field : fields) {
    if (at > text.size()) return false;
    const size_t blank = std::min(text.find(' ', at), text.size());
    field = text.substr(at, blank - at);
    at = blank + 1;
  }
  return true;
}

// Whether the comma-separated `list` holds `item`.
bool ListHolds(std::string_view list, std::string_view item) {
  for (size_t at = 0; at <= list.size();) {
    const size_t comma = std::min(list.find(',', at), list.size());
    if (list.substr(at, comma - at) == item) return true;
    at = comma + 1;
  }
  return false;
}

}  // namespace

std::string ReadSystemFile(const std::string& path) {
  std::string text;
  try {
    ReadWholeFile(path, text);
  } catch (const RunOutError&) {
    text.clear();
  } catch (const std::bad_alloc&) {
    text.clear();
  }
  return text;
}

std::optional<uint64_t> LeadingNumber(std::string_view text) {
  const size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  return value;
}

std::optional<uint64_t> FieldValue(std::string_view text, std::string_view key) {
  std::optional<uint64_t> value;
  ForEachLine(text, [&](std::string_view line) {
    if (line.size() > key.size() && line.starts_with(key) &&
        (line[key.size()] == ' ' || line[key.size()] == ':')) {
      value = LeadingNumber(line.substr(key.size() + 1));
      return true;
    }
    return false;
  });
  return value;
}

CgroupFolder OwnCgroupFolder(const std::string& system_root, std::string_view controller) {
  // /proc/self/cgroup: ID:CONTROLLERS:PATH, "0::PATH" for version 2.
  std::string_view v1_path, v2_path;
  const std::string cgroups = ReadSystemFile(system_root + "/proc/self/cgroup");
  ForEachLine(cgroups, [&](std::string_view line) {
    const size_t first = line.find(':');
    const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    if (line.starts_with("0::")) v2_path = line.substr(3);
    if (ListHolds(line.substr(first + 1, second - first - 1), controller)) {
      v1_path = line.substr(second + 1);
    }
    return false;
  });
  const bool version1 = !v1_path.empty();
  const std::string_view path = version1 ? v1_path : v2_path;
  if (path.empty()) return {};
  // mountinfo: ID PARENT MAJOR:MINOR ROOT MOUNT-POINT OPTIONS ... - TYPE SOURCE SUPER-OPTIONS
  CgroupFolder found;
  const std::string mounts = ReadSystemFile(system_root + "/proc/self/mountinfo");
  ForEachLine(mounts, [&](std::string_view line) {
    const size_t dash = line.find(" - ");
    if (dash == std::string_view::npos) return false;
    std::string_view mount[5], filesystem[3];
    if (!SplitBlanks(line.substr(0, dash), mount) ||
        !SplitBlanks(line.substr(dash + 3), filesystem)) {
      return false;
    }
    const std::string_view root = mount[3], type = filesystem[0], super = filesystem[2];
    if (version1 ? type != "cgroup" || !ListHolds(super, controller) : type != "cgroup2") {
      return false;
    }
    std::string_view relative = path;
    if (root != "/") {
      if (!relative.starts_with(root)) return false;
      relative.remove_prefix(root.size());
    }
    found.top = system_root + std::string(mount[4]);
    found.folder = found.top;
    if (!relative.empty() && relative != "/") found.folder += relative;
    return true;
  });
  return found;
}

}  // namespace quillane
