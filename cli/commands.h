// The sub-commands of the `quillane` command-line tool.
#ifndef QUILLANE_CLI_COMMANDS_H_
#define QUILLANE_CLI_COMMANDS_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/usage.h"

namespace quillane {

// Exit statuses shared by every sub-command.
inline constexpr int kExitOk = 0;      // the job ran
inline constexpr int kExitFailed = 1;  // the job failed; stderr holds the error box text
inline constexpr int kExitUsage = 2;   // usage error, or a folder that cannot be entered

// Each takes the arguments after its own name.
int RunSearch(const std::vector<std::string>& args);
int RunConvert(const std::vector<std::string>& args);
int RunExportCommand(const std::vector<std::string>& args);

// How each is called (its synopsis, options, operands and help).
extern const CommandSyntax kSearchSyntax;
extern const CommandSyntax kConvertSyntax;
extern const CommandSyntax kExportSyntax;

// The export format that writes one file for a whole collection, beside those
// that write a file a fiche (ExportFormats).
inline constexpr std::string_view kAnkiFormat = "anki";

// The name of every export format, as the usage, the man page and the bash
// completion list them: those of ExportFormats in their order, then "anki".
std::vector<std::string_view> ExportFormatNames();

// A sub-command: its name and usage, and what runs it.
struct Command {
  const CommandSyntax* syntax;
  int (*run)(const std::vector<std::string>& args);
};

// Every sub-command, in the order --help lists them.
std::span<const Command> Commands();

}  // namespace quillane

#endif  // QUILLANE_CLI_COMMANDS_H_
