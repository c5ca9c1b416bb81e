// Writing test KVTML files in the old form that KWordQuiz saved before version 2.
#ifndef QUILLANE_TESTING_KVTML_BYTES_H_
#define QUILLANE_TESTING_KVTML_BYTES_H_

#include <string>
#include <utility>
#include <vector>

namespace quillane {

// An old-form KVTML file (UTF-8, no byte order mark) with the title attribute
// `title` and one <e> element per (term, translation) pair, each tag on its own
// line as KWordQuiz wrote them.
inline std::string OldKvtmlBytes(const std::string& title,
                                 const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string bytes = "<?xml version=\"1.0\"?>\n<kvtml title=\"" + title + "\">\n";
  for (const auto& [term, translation] : entries) {
    bytes += "<e>\n<o>" + term + "</o>\n<t>" + translation + "</t>\n</e>\n";
  }
  bytes += "</kvtml>\n";
  return bytes;
}

}  // namespace quillane

#endif  // QUILLANE_TESTING_KVTML_BYTES_H_
