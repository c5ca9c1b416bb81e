#include "platform/path.h"

#include <vector>

namespace quillane {

std::string NormalPath(std::string_view text, std::string_view current_folder) {
  std::string joined;
  if (text.empty() || text.front() != '/') {
    if (current_folder.empty()) return {};
    joined = current_folder;
    joined += '/';
  }
  joined += text;

  std::vector<std::string_view> names;
  std::string_view rest = joined;
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view name = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(name);
  }
  if (names.empty()) return "/";
  std::string path;
  for (std::string_view name : names) {
    path += '/';
    path += name;
  }
  return path;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  path += '/';
  path += name;
  return path;
}

std::string ChildPath(std::string_view folder, std::string_view name) {
  return folder == "/" ? "/" + std::string(name) : JoinPath(folder, name);
}

}  // namespace quillane
