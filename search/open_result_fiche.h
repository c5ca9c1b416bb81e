// Opening the fiche of a result in the editor.
#ifndef QUILLANE_SEARCH_OPEN_RESULT_FICHE_H_
#define QUILLANE_SEARCH_OPEN_RESULT_FICHE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/launcher.h"
#include "search/result_list.h"

namespace quillane {

// Starts the editor on the fiche of item `selected_index` of the result file list
// and returns the command as NomFichier holds it: the program (the `editor`
// setting as written, or "xdg-open" when it is empty), a blank, and the path
// between double quotation marks (file-system bytes).
// The program gets the editor setting's words (SplitCommand) followed by the
// fiche's real path as one argument, through `launcher`, never a shell. The hint
// line (item 0) has the empty path: nothing is started.
// Throws Error("Indice de liste hors limites (<index>)") when the index is not
// an item of the list (-1: nothing selected); CannotOpenFile(path) when the
// fiche is no longer a file (`file_system` is asked), and nothing is started;
// "Impossible de lancer / Cannot start: <program>" (its first word, control
// characters as "?") when the program cannot be started.
std::string OpenResultFiche(const ResultList& list, int selected_index,
                            const std::string& editor_setting, FileSystem& file_system,
                            Launcher& launcher);

// Splits a command into words as QProcess::splitCommand does: words are separated
// by white space; double quotation marks group a word that holds white space and
// are removed; three quotation marks in a row stand for one literal quotation mark.
// Nothing else is special (no backslash escapes, no variables, no globbing).
std::vector<std::string> SplitCommand(std::string_view command);

}  // namespace quillane

#endif  // QUILLANE_SEARCH_OPEN_RESULT_FICHE_H_
