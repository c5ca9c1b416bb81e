#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/temp_folder.h"

namespace quillane {
namespace {

TEST(Settings, DefaultsWithoutAFileAndValuesFromIt) {
  TempFolder config;
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  const Settings defaults = ReadSettings();
  EXPECT_EQ(defaults.codepage, "windows-1252");
  EXPECT_EQ(defaults.web_host, "localhost");
  EXPECT_EQ(defaults.editor, "");

  config.Write("Zephyl/Quillane.conf",
               "[General]\ncodepage=windows-1250\nwebHost=fiches.example\neditor=mousepad --new\n");
  const Settings read = ReadSettings();
  EXPECT_EQ(read.codepage, "windows-1250");
  EXPECT_EQ(read.web_host, "fiches.example");
  EXPECT_EQ(read.editor, "mousepad --new");
  EXPECT_EQ(OpenTextSetup(read).code_page.name(), "windows-1250");
  EXPECT_EQ(OpenTextSetup(read).warning, "");
}

TEST(Settings, UnknownCodePageWarnsAndFallsBack) {
  Settings settings;
  settings.codepage = "klingon-1";
  const TextSetup setup = OpenTextSetup(settings);
  EXPECT_EQ(setup.code_page.name(), "windows-1252");
  EXPECT_EQ(setup.warning,
            "Réglage codepage inconnu : « klingon-1 », windows-1252 est utilisée / "
            "Unknown codepage setting: \"klingon-1\", windows-1252 is used");
}

}  // namespace
}  // namespace quillane
