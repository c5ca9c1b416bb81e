// Whole-buffer writes, shared by the fiche save and the no-replace writing of
// new files.
#ifndef QUILLANE_PLATFORM_FILE_IO_H_
#define QUILLANE_PLATFORM_FILE_IO_H_

#include <string>
#include <string_view>

namespace quillane {

// Writes all of `bytes` to `fd` (retrying short and interrupted writes), then
// closes `fd`. False on any failure, the close's included; `fd` is closed either way.
bool WriteAndClose(int fd, std::string_view bytes);

// Creates the file at `path`, or truncates the file that has that name, and
// writes all of `bytes` to it. False when it cannot be created or written.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_FILE_IO_H_
