// What the sub-commands share in reading their arguments and naming a folder.
#ifndef QUILLANE_CLI_ARGUMENTS_H_
#define QUILLANE_CLI_ARGUMENTS_H_

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "settings/settings.h"

namespace quillane {

// What ParseArguments reads: the operands, and the value of each option given.
struct Arguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string, std::less<>> options;  // "--locales" -> "fr,en"
};

// The operands of `args` as Operands reads them, where each option of
// `value_options` ("--locales") before the first "--" takes a value: the next
// argument ("--locales fr,en") or what follows "=" ("--locales=fr,en"); when
// given twice, the last counts. An option without its value is reported on
// standard error as an unknown one is, and gives nothing.
std::optional<Arguments> ParseArguments(const std::vector<std::string>& args,
                                        const std::vector<std::string_view>& value_options);

// The operands of `args`: every argument but a first "--", which ends the options
// (so "--" then "-dir" is a folder named -dir). Any other argument that begins with
// "-" before it is an unknown option: reported on standard error, and no operands.
std::optional<std::vector<std::string>> Operands(const std::vector<std::string>& args);

// Reads the settings and opens their code page; prints each warning of them
// (StartWarnings) on standard error.
TextSetup ReadTextSetup(FileSystem& file_system);

// Reports, on standard error, a folder that does not exist or cannot be entered.
void ReportFolderNotFound(std::string_view folder);

// The working folder, which completes a FOLDER that is missing or relative; when
// it cannot be read (removed, or no permission), reports that on standard error
// and gives nothing.
std::optional<std::string> CurrentFolder(FileSystem& file_system);

}  // namespace quillane

#endif  // QUILLANE_CLI_ARGUMENTS_H_
