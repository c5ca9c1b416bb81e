// The process's working folder.
#ifndef QUILLANE_PLATFORM_WORKING_FOLDER_H_
#define QUILLANE_PLATFORM_WORKING_FOLDER_H_

#include <string>

namespace quillane {

// The process's working folder (getcwd), or "/" when it cannot be read.
std::string WorkingFolder();

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_WORKING_FOLDER_H_
