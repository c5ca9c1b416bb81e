// How each sub-command is called, and the usage texts made from it: --help, the
// usage of one command, and the one-line usage errors.
#ifndef QUILLANE_CLI_USAGE_H_
#define QUILLANE_CLI_USAGE_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillane {

// An operand of a command, named as its synopsis names it in each language.
struct OperandName {
  std::string_view english;  // "FOLDER"
  std::string_view french;   // "DOSSIER"
};

// What a sub-command accepts, and how its usage reads.
struct CommandSyntax {
  std::string_view name;  // "search"
  // What follows "quillane search " in each form of the command: "[--] WORD [FOLDER]".
  std::vector<std::string_view> synopses;
  std::string_view help;  // what the command does: lines for --help, each ending "\n"
  std::vector<std::string_view> value_options;  // options that take a value ("--locales")
  std::vector<OperandName> operands;            // in order; the first `required` must be given
  size_t required = 0;
};

// "quillane NAME SYNOPSIS", one line for each form of the command.
std::vector<std::string> SynopsisLines(const CommandSyntax& syntax);

// The usage of one command: its synopses, what it does, then the notes that
// every command shares (settings, printed lines, exit statuses).
std::string CommandUsage(const CommandSyntax& syntax);

// The usage of the tool: every command's synopses, then what each does, then the
// shared notes.
std::string ProgramUsage(std::span<const CommandSyntax* const> commands);

// Reports a usage error of the command on standard error, as one line: the
// French text, " / ", the English text, then where its usage is shown
// ("(quillane search --help)").
void ReportUsageError(const CommandSyntax& syntax, std::string_view french,
                      std::string_view english);

}  // namespace quillane

#endif  // QUILLANE_CLI_USAGE_H_
