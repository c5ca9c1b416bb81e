// The sub-commands of the `quillane` command-line tool.
#ifndef QUILLANE_CLI_COMMANDS_H_
#define QUILLANE_CLI_COMMANDS_H_

#include <string>
#include <vector>

namespace quillane {

// Exit statuses shared by every sub-command.
inline constexpr int kExitOk = 0;      // the job ran
inline constexpr int kExitFailed = 1;  // the job failed; stderr holds the error box text
inline constexpr int kExitUsage = 2;   // usage error, or a folder that cannot be entered

// Each takes the arguments after its own name.
int RunSearch(const std::vector<std::string>& args);
int RunConvert(const std::vector<std::string>& args);
int RunExportCommand(const std::vector<std::string>& args);

}  // namespace quillane

#endif  // QUILLANE_CLI_COMMANDS_H_
