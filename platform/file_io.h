// Whole-buffer writes to an open file, shared by the fiche save and the
// conversion's no-replace writing.
#ifndef QUILLANE_PLATFORM_FILE_IO_H_
#define QUILLANE_PLATFORM_FILE_IO_H_

#include <string_view>

namespace quillane {

// Writes all of `bytes` to `fd` (retrying short and interrupted writes), then
// closes `fd`. False on any failure, the close's included; `fd` is closed either way.
bool WriteAndClose(int fd, std::string_view bytes);

}  // namespace quillane

#endif  // QUILLANE_PLATFORM_FILE_IO_H_
