// quillane: the command-line front end of the Lexifind and Cardmill cores.
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/error.h"
#include "platform/utf.h"
#include "quillane_version.h"

namespace {

constexpr char kUsage[] =
    "Usage: quillane search [--] WORD [FOLDER]\n"
    "       quillane convert [FOLDER]\n"
    "       quillane export [--locales TERM,TRANSLATION] kvtml|tsv [--] FOLDER OUTDIR\n"
    "       quillane export anki [--deck NAME] [--] FOLDER FILE\n"
    "       quillane --help | --version\n"
    "\n"
    "search   lists every entry of the fiches (*.fic) below FOLDER that holds WORD,\n"
    "         letter case ignored, as Lexifind shows them; names on standard error\n"
    "         each fiche it could not open and each folder it could not enter.\n"
    "convert  turns every KVTML file of FOLDER into a fiche beside it, as Cardmill\n"
    "         does; prints the path of each fiche written.\n"
    "export   writes every fiche below FOLDER into OUTDIR, in the same sub-folders,\n"
    "         as KVTML 2 (KWordQuiz, Parley; --locales fr,en names the languages) or\n"
    "         as tab-separated text for Anki; never replaces a file; prints the path\n"
    "         of each file written. export anki writes one file, FILE (or FILE+...),\n"
    "         for Anki's import: a deck per fiche below the deck NAME (by default\n"
    "         FOLDER's name), and GUIDs that let a new import update the notes.\n"
    "FOLDER defaults to the current folder in search and convert.\n"
    "Settings: ~/.config/Zephyl/Quillane.conf\n"
    "Every printed line is one line: control characters but tab are shown as \"?\".\n"
    "A fiche or KVTML file that would not fit in memory three times over counts as\n"
    "one that cannot be opened.\n"
    "\n"
    "Exit status: 0 the job ran; 1 the job failed (the error on standard error);\n"
    "             2 a usage error, a FOLDER that cannot be entered, no current\n"
    "               folder to complete a missing or relative FOLDER, or an OUTDIR\n"
    "               that cannot be created or is inside FOLDER (or holds it), or a\n"
    "               FILE that cannot be created.\n";

int Run(int argc, char** argv) {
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
  if (command == "export") return quillane::RunExportCommand(args);
  std::fprintf(stderr, "Commande inconnue / Unknown command: %s\n%s",
               quillane::PrintableUtf8(command).c_str(), kUsage);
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
    std::fprintf(stderr, "%s\n", quillane::ErrorBoxText(quillane::ValidUtf8(error.what())).c_str());
  } catch (...) {
    std::fputs("Erreur inconnue / Unknown error\n", stderr);
  }
  return quillane::kExitFailed;
}
