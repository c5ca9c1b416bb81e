// What the sub-commands share in reading their arguments and naming a folder.
#ifndef QUILLANE_CLI_ARGUMENTS_H_
#define QUILLANE_CLI_ARGUMENTS_H_

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/usage.h"
#include "fiche/collation.h"
#include "platform/file_system.h"
#include "settings/settings.h"

namespace quillane {

// What ParseCommandLine reads: the operands, and the value of each option given.
struct Arguments {
  std::vector<std::string> operands;
  std::map<std::string, std::string, std::less<>> options;  // "--locales" -> "fr,en"
};

// Either the arguments to run the command with, or the status to end it with at
// once: kExitOk after printing its help, kExitUsage after a usage error.
struct CommandLine {
  Arguments arguments;
  std::optional<int> exit_status;
};

// Reads the arguments after the command's name. A first "--" ends the options
// (so "--" then "-dir" is a folder named -dir). Before it, "--help" or "-h"
// prints the command's usage and help on standard output; each value option of
// `syntax` takes the next argument ("--locales fr,en") or what follows "="
// ("--locales=fr,en"), the last given counting. A usage error (an unknown
// option, an option without its value, an operand missing or one too many) is
// one bilingual line on standard error naming the problem.
CommandLine ParseCommandLine(const std::vector<std::string>& args, const CommandSyntax& syntax);

// What every command starts from: the settings' code page, the collation of
// the locale, and the folder that completes a missing or relative path.
struct CommandStart {
  TextSetup text;
  Collation collation;
  std::string current_folder;  // empty when every path given is absolute
};

// Reads the settings and opens their code page, printing each warning of them
// (StartWarnings) on standard error; then, when one of `paths` (FOLDER, OUTDIR,
// FILE...) is missing (empty) or relative, reads the working folder. When it
// cannot be read (removed, or no permission), reports that on standard error
// and gives nothing: nothing ever falls back to "/".
std::optional<CommandStart> StartCommand(FileSystem& file_system,
                                         std::initializer_list<std::string_view> paths);

// Reports, on standard error, a folder that does not exist or cannot be entered.
void ReportFolderNotFound(std::string_view folder);

}  // namespace quillane

#endif  // QUILLANE_CLI_ARGUMENTS_H_
