#include "settings/settings.h"

#include <QSettings>

#include "fiche/collation.h"
#include "platform/error.h"

namespace quillane {

Settings ReadSettings() {
  QSettings file("Zephyl", "Quillane");  // INI text on Linux: Quillane.conf
  Settings settings;
  auto read = [&](const char* key, std::string& value) {
    if (file.contains(key)) value = file.value(key).toString().toStdString();
  };
  read("codepage", settings.codepage);
  read("webHost", settings.web_host);
  read("editor", settings.editor);
  return settings;
}

TextSetup OpenTextSetup(const Settings& settings) {
  const std::string case_locale = EnvironmentLocale("LC_CTYPE");
  const std::string collation_locale = EnvironmentLocale("LC_COLLATE");
  try {
    return {CodePage::Open(settings.codepage, case_locale), collation_locale, {}};
  } catch (const Error&) {
    return {CodePage::Open("windows-1252", case_locale), collation_locale,
            "Réglage codepage inconnu : « " + settings.codepage +
                " », windows-1252 est utilisée / Unknown codepage setting: \"" + settings.codepage +
                "\", windows-1252 is used"};
  }
}

}  // namespace quillane
