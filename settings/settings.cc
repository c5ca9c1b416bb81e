#include "settings/settings.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "fiche/collation.h"
#include "platform/read_file.h"
#include "platform/utf.h"
#include "settings/settings_parser.h"

namespace quillane {
namespace {

constexpr char kFileName[] = "/Zephyl/Quillane.conf";

// An environment variable's value, or "" when it is unset.
std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::vector<std::string> SettingsFilePaths() {
  std::vector<std::string> paths;
  const std::string_view config_home = Environment("XDG_CONFIG_HOME");
  const std::string_view home = Environment("HOME");
  if (config_home.starts_with('/')) {
    paths.push_back(std::string(config_home) + kFileName);
  } else if (!home.empty()) {
    paths.push_back(std::string(home) + "/.config" + kFileName);
  }
  std::string_view config_dirs = Environment("XDG_CONFIG_DIRS");
  if (config_dirs.empty()) config_dirs = "/etc/xdg";
  while (!config_dirs.empty()) {
    const size_t colon = std::min(config_dirs.find(':'), config_dirs.size());
    const std::string_view folder = config_dirs.substr(0, colon);
    if (folder.starts_with('/')) paths.push_back(std::string(folder) + kFileName);
    config_dirs.remove_prefix(std::min(colon + 1, config_dirs.size()));
  }
  return paths;
}

Settings ReadSettings() {
  Settings settings;
  struct Key {
    const char* name;
    std::string* value;
    bool set = false;
  } keys[] = {{"codepage", &settings.codepage},
              {"webHost", &settings.web_host},
              {"editor", &settings.editor}};
  std::string bytes;
  for (const std::string& path : SettingsFilePaths()) {
    const ReadFailure failure = ReadWholeFile(path, bytes, kMaxSettingsBytes);
    if (failure == ReadFailure::kMissing) continue;
    if (failure != ReadFailure::kNone) {
      settings.warnings.push_back("Réglages illisibles / Settings unreadable: " +
                                  PrintableUtf8(path) + " (" + ReadFailureText(failure) + ")");
      continue;
    }
    ParsedSettings parsed = ParseSettings(bytes, path);
    settings.warnings.insert(settings.warnings.end(), parsed.warnings.begin(),
                             parsed.warnings.end());
    for (Key& key : keys) {
      const auto found = parsed.general.find(key.name);
      if (key.set || found == parsed.general.end()) continue;
      *key.value = found->second;
      key.set = true;
    }
  }
  return settings;
}

TextSetup OpenTextSetup(const Settings& settings) {
  const std::string collation_locale = EnvironmentLocale("LC_COLLATE");
  const std::string shown = PrintableUtf8(settings.codepage);
  std::string warning;
  switch (CodePage::Classify(settings.codepage)) {
    case CodePageKind::kAnsi:
      return {CodePage::Open(settings.codepage), collation_locale, {}};
    case CodePageKind::kUnknown:
      warning = "Réglage codepage inconnu : « " + shown +
                " », windows-1252 est utilisée / Unknown codepage setting: \"" + shown +
                "\", windows-1252 is used";
      break;
    case CodePageKind::kNotAnsi:
      warning = "Réglage codepage non ANSI : « " + shown +
                " », windows-1252 est utilisée / codepage setting is not an ANSI code page: \"" +
                shown + "\", windows-1252 is used";
      break;
  }
  return {CodePage::Open("windows-1252"), collation_locale, warning};
}

std::string StartWarnings(const Settings& settings, const TextSetup& text) {
  std::string lines;
  auto add = [&lines](const std::string& line) {
    if (line.empty()) return;
    if (!lines.empty()) lines += '\n';
    lines += line;
  };
  for (const std::string& warning : settings.warnings) add(warning);
  add(text.warning);
  return lines;
}

}  // namespace quillane
