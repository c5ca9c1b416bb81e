// quillane: the command-line front end of the Lexifind and Cardmill cores.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "quillane_version.h"

namespace {

constexpr char kUsage[] =
    "Usage: quillane search [--] WORD [FOLDER]\n"
    "       quillane convert [FOLDER]\n"
    "       quillane --help | --version\n"
    "\n"
    "search   lists every entry of the fiches (*.fic) below FOLDER that holds WORD,\n"
    "         letter case ignored, as Lexifind shows them.\n"
    "convert  turns every KVTML file of FOLDER into a fiche beside it, as Cardmill\n"
    "         does; prints the path of each fiche written.\n"
    "FOLDER defaults to the current folder. Settings: ~/.config/Zephyl/Quillane.conf\n"
    "Every printed line is one line: control characters but tab are shown as \"?\".\n"
    "A fiche or KVTML file that would not fit in memory three times over counts as\n"
    "one that cannot be opened.\n"
    "\n"
    "Exit status: 0 the job ran; 1 the job failed (the error on standard error);\n"
    "             2 a usage error, or a FOLDER that cannot be entered.\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return quillane::kExitUsage;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h") {
    std::fputs(kUsage, stdout);
    return quillane::kExitOk;
  }
  if (command == "--version") {
    std::printf("quillane %s\n", QUILLANE_VERSION);
    return quillane::kExitOk;
  }
  if (command == "search") return quillane::RunSearch(args);
  if (command == "convert") return quillane::RunConvert(args);
  std::fprintf(stderr, "Commande inconnue / Unknown command: %s\n%s", command.c_str(), kUsage);
  return quillane::kExitUsage;
}
