// The programs' settings files, read once at start and handed to the cores as values.
#ifndef QUILLANE_SETTINGS_SETTINGS_H_
#define QUILLANE_SETTINGS_SETTINGS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "fiche/code_page.h"

namespace quillane {

// The keys of section [General] of the settings files, and what went wrong in
// reading them.
struct Settings {
  std::string codepage = "windows-1252";  // the ANSI code page, an ICU converter name
  std::string web_host = "localhost";     // host of the fiche-list web page
  std::string editor;                     // program (and arguments) that opens a fiche
  // One line each, control characters as "?": a file that could not be read
  // ("Réglages illisibles / Settings unreadable: PATH (why)") or a line of one
  // that was ignored (settings/settings_parser.h).
  std::vector<std::string> warnings;
};

// The settings files, in the order they count: the user's
// $XDG_CONFIG_HOME/Zephyl/Quillane.conf (XDG_CONFIG_HOME empty or relative:
// $HOME/.config; no HOME either: none), then Zephyl/Quillane.conf in each folder
// of $XDG_CONFIG_DIRS (unset or empty: /etc/xdg; empty and relative folders are
// skipped).
std::vector<std::string> SettingsFilePaths();

// The largest settings file that is read.
inline constexpr uint64_t kMaxSettingsBytes = uint64_t{1} << 20;

// Reads the files of SettingsFilePaths(): each key takes its value from the first
// file that sets it; a key that none sets keeps its default. A missing file is
// skipped quietly. A file that is not a regular file, is larger than
// kMaxSettingsBytes or cannot be read gives a warning and no values; it is
// opened without blocking, so a FIFO or a device cannot hold the program up.
// Never fails.
Settings ReadSettings();

// The ANSI code page that the programs run with, and the locale of the result
// order (LC_COLLATE).
struct TextSetup {
  CodePage code_page;
  std::string collation_locale;
  std::string warning;  // empty, or why the code page setting was not used
};

// Opens the code page of `settings`. A name that is not that of an ANSI code page
// (CodePage::Classify) gives windows-1252 and a bilingual warning naming the key
// and the value as written, control characters as "?": one for an unknown name,
// another for a known converter that is not an ANSI code page.
TextSetup OpenTextSetup(const Settings& settings);

// Every warning to show at start, one a line: those of the settings files, then
// that of the code page; empty when there is none.
std::string StartWarnings(const Settings& settings, const TextSetup& text);

}  // namespace quillane

#endif  // QUILLANE_SETTINGS_SETTINGS_H_
