// quillane: the command-line front end of the Lexifind and Cardmill cores.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/command_output.h"
#include "cli/commands.h"
#include "platform/utf.h"
#include "quillane_version.h"

namespace {

// The usage of the whole tool, from the table of sub-commands.
std::string Usage() {
  std::vector<const quillane::CommandSyntax*> syntaxes;
  for (const quillane::Command& command : quillane::Commands()) syntaxes.push_back(command.syntax);
  return quillane::ProgramUsage(syntaxes);
}

int Run(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(Usage().c_str(), stderr);
    return quillane::kExitUsage;
  }
  const std::string name = args.front();
  args.erase(args.begin());
  if (name == "--help" || name == "-h") {
    std::fputs(Usage().c_str(), stdout);
    return quillane::kExitOk;
  }
  if (name == "--version") {
    std::printf("quillane %s\n", QUILLANE_VERSION);
    return quillane::kExitOk;
  }
  for (const quillane::Command& command : quillane::Commands()) {
    if (command.syntax->name == name) return command.run(args);
  }
  std::fprintf(stderr, "Commande inconnue : %s / Unknown command: %s (quillane --help)\n",
               quillane::PrintableUtf8(name).c_str(), quillane::PrintableUtf8(name).c_str());
  return quillane::kExitUsage;
}

}  // namespace

// Whatever escapes a command, on this thread or handed over from a worker
// thread, ends it with one line and status 1: never an abort or a core dump.
int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("Mémoire insuffisante / Out of memory\n", stderr);
  } catch (const std::exception& error) {
    quillane::PrintErrorLine(error.what());
  } catch (...) {
    std::fputs("Erreur inconnue / Unknown error\n", stderr);
  }
  return quillane::kExitFailed;
}
