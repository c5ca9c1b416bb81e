// The programs' settings file, read once at start and handed to the cores as values.
#ifndef QUILLANE_SETTINGS_SETTINGS_H_
#define QUILLANE_SETTINGS_SETTINGS_H_

#include <string>

#include "fiche/code_page.h"

namespace quillane {

// The keys of ~/.config/Zephyl/Quillane.conf (XDG_CONFIG_HOME is honoured).
struct Settings {
  std::string codepage = "windows-1252";  // the ANSI code page, an ICU converter name
  std::string web_host = "localhost";     // host of the fiche-list web page
  std::string editor;                     // program (and arguments) that opens a fiche
};

// Reads the settings file; a missing file or key gives the default.
Settings ReadSettings();

// The ANSI code page that the programs run with, using the user's upper-case rules.
struct TextSetup {
  CodePage code_page;
  std::string collation_locale;
  std::string warning;  // empty, or why the code page setting was not used
};

// Opens the code page of `settings`. An unknown name gives windows-1252 and a
// bilingual warning naming the key and the value.
TextSetup OpenTextSetup(const Settings& settings);

}  // namespace quillane

#endif  // QUILLANE_SETTINGS_SETTINGS_H_
