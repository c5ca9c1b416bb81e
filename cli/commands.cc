#include "cli/commands.h"

namespace quillane {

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
    .synopses = {"[--locales TERM,TRANSLATION] kvtml|tsv [--] FOLDER OUTDIR",
                 "anki [--deck NAME] [--] FOLDER FILE"},
    .help =
        "writes every fiche below FOLDER into OUTDIR, in the same sub-folders,\n"
        "as KVTML 2 (KWordQuiz, Parley; --locales fr,en names the languages) or\n"
        "as tab-separated text for Anki; never replaces a file; prints the path\n"
        "of each file written. export anki writes one file, FILE (or FILE+...),\n"
        "for Anki's import: a deck per fiche below the deck NAME (by default\n"
        "FOLDER's name), and GUIDs that let a new import update the notes.\n",
    .value_options = {"--locales", "--deck"},
    .operands = {{"kvtml|tsv|anki", "kvtml|tsv|anki"},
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
