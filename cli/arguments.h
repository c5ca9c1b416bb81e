// What the sub-commands share in reading their arguments and naming a folder.
#ifndef QUILLANE_CLI_ARGUMENTS_H_
#define QUILLANE_CLI_ARGUMENTS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "settings/settings.h"

namespace quillane {

// The operands of `args`: every argument but a first "--", which ends the options
// (so "--" then "-dir" is a folder named -dir). Any other argument that begins with
// "-" before it is an unknown option: reported on standard error, and no operands.
std::optional<std::vector<std::string>> Operands(const std::vector<std::string>& args);

// Reads the settings and opens their code page; prints each warning of them
// (StartWarnings) on standard error.
TextSetup ReadTextSetup();

// Reports, on standard error, a folder that does not exist or cannot be entered.
void ReportFolderNotFound(std::string_view folder);

// The working folder, which completes a FOLDER that is missing or relative; when
// it cannot be read (removed, or no permission), reports that on standard error
// and gives nothing.
std::optional<std::string> CurrentFolder(FileSystem& file_system);

}  // namespace quillane

#endif  // QUILLANE_CLI_ARGUMENTS_H_
