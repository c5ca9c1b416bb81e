#include "cli/commands.h"

#include <string>

#include "export/export_formats.h"

namespace quillane {

namespace {

// `names` joined by "|".
std::string Alternatives(const std::vector<std::string_view>& names) {
  std::string text;
  for (const std::string_view name : names) text += (text.empty() ? "" : "|") + std::string(name);
  return text;
}

// The export's texts that name its formats, made from the table.
std::string_view ExportSynopsis() {
  static const std::string synopsis = [] {
    std::vector<std::string_view> names = ExportFormatNames();
    names.pop_back();  // anki has a form of its own
    return "[--locales TERM,TRANSLATION] " + Alternatives(names) + " [--] FOLDER OUTDIR";
  }();
  return synopsis;
}
std::string_view FormatOperand() {
  static const std::string operand = Alternatives(ExportFormatNames());
  return operand;
}

}  // namespace

std::vector<std::string_view> ExportFormatNames() {
  std::vector<std::string_view> names;
  for (const ExportFormat& format : ExportFormats()) names.push_back(format.name);
  names.push_back(kAnkiFormat);
  return names;
}

const CommandSyntax kSearchSyntax{
    .name = "search",
    .synopses = {"[--] WORD [FOLDER]"},
    .help =
        "lists every entry of the fiches (*.fic) below FOLDER that holds WORD,\n"
        "letter case ignored, as Lexifind shows them; names on standard error\n"
        "each fiche it could not open and each folder it could not enter.\n"
        "FOLDER defaults to the current folder.\n",
    .value_options = {},
    .operands = {{"WORD", "MOT"}, {"FOLDER", "DOSSIER"}},
    .required = 1,
};

const CommandSyntax kConvertSyntax{
    .name = "convert",
    .synopses = {"[--] [FOLDER]"},
    .help =
        "turns every KVTML file of FOLDER into a fiche beside it, and every Anki\n"
        "package (.apkg, .colpkg) into a folder of fiches, a fiche a deck, as\n"
        "Cardmill does; prints the path of each fiche written. FOLDER defaults\n"
        "to the current folder.\n",
    .value_options = {},
    .operands = {{"FOLDER", "DOSSIER"}},
    .required = 0,
};

const CommandSyntax kExportSyntax{
    .name = "export",
    .synopses = {ExportSynopsis(), "anki [--deck NAME] [--] FOLDER FILE"},
    .help =
        "writes every fiche below FOLDER into OUTDIR, in the same sub-folders,\n"
        "as KVTML 2 (KWordQuiz, Parley; --locales fr,en names the languages) or\n"
        "as tab-separated text for Anki; never replaces a file; prints the path\n"
        "of each file written. export anki writes one file, FILE (or FILE+...),\n"
        "for Anki's import: a deck per fiche below the deck NAME (by default\n"
        "FOLDER's name), and GUIDs that let a new import update the notes.\n",
    .value_options = {"--locales", "--deck"},
    .operands = {{FormatOperand(), FormatOperand()},
                 {"FOLDER", "DOSSIER"},
                 {"OUTDIR|FILE", "SORTIE|FICHIER"}},
    .required = 3,
};

std::span<const Command> Commands() {
  static const Command kCommands[] = {
      {&kSearchSyntax, RunSearch},
      {&kConvertSyntax, RunConvert},
      {&kExportSyntax, RunExportCommand},
  };
  return kCommands;
}

}  // namespace quillane
