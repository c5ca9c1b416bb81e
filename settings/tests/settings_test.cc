#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>

#include "platform/fake_file_system.h"
#include "platform/posix_file_system.h"
#include "testing/temp_folder.h"

namespace quillane {
namespace {

// Sets an environment variable (nullopt: unsets it) and restores it when it goes.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnvironment() { Set(old_); }

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// The user's settings folder and two system folders, all in a temporary folder.
class SettingsTest : public testing::Test {
 protected:
  TempFolder temp_;
  const std::string user_ = temp_.MakeFolder("user");
  const std::string system1_ = temp_.MakeFolder("system1");
  const std::string system2_ = temp_.MakeFolder("system2");
  ScopedEnvironment home_{"XDG_CONFIG_HOME", user_};
  ScopedEnvironment dirs_{"XDG_CONFIG_DIRS", system1_ + ":" + system2_};
  PosixFileSystem file_system_;
};

TEST_F(SettingsTest, DefaultsWithoutAFileAndValuesFromIt) {
  const Settings defaults = ReadSettings(file_system_);
  EXPECT_EQ(defaults.codepage, "windows-1252");
  EXPECT_EQ(defaults.web_host, "localhost");
  EXPECT_EQ(defaults.editor, "");
  EXPECT_TRUE(defaults.warnings.empty());

  temp_.Write("user/Zephyl/Quillane.conf",
              "[General]\ncodepage=windows-1250\nwebHost=fiches.example\neditor=kate -n\n");
  const Settings read = ReadSettings(file_system_);
  EXPECT_EQ(read.codepage, "windows-1250");
  EXPECT_EQ(read.web_host, "fiches.example");
  EXPECT_EQ(read.editor, "kate -n");
  EXPECT_TRUE(read.warnings.empty());
  EXPECT_EQ(OpenTextSetup(read).code_page.name(), "windows-1250");
  EXPECT_EQ(OpenTextSetup(read).warning, "");
}

TEST_F(SettingsTest, SystemFilesGiveTheKeysThatTheUserFileDoesNotSet) {
  temp_.Write("user/Zephyl/Quillane.conf", "codepage=windows-1251\n");
  temp_.Write("system1/Zephyl/Quillane.conf", "codepage=windows-1250\nwebHost=un.example\n");
  temp_.Write("system2/Zephyl/Quillane.conf", "webHost=deux.example\neditor=gedit\n");
  const Settings read = ReadSettings(file_system_);
  EXPECT_EQ(read.codepage, "windows-1251");
  EXPECT_EQ(read.web_host, "un.example");
  EXPECT_EQ(read.editor, "gedit");
}

TEST_F(SettingsTest, FilesThatCannotBeReadAreWarningsNotHangsOrCrashes) {
  const std::string user_file = user_ + "/Zephyl/Quillane.conf";
  const std::string system_file = system1_ + "/Zephyl/Quillane.conf";
  temp_.MakeFolder("system1/Zephyl");
  ASSERT_EQ(mkfifo(system_file.c_str(), 0600), 0);  // nothing ever writes to it
  temp_.MakeFolder("user/Zephyl/Quillane.conf");    // a folder
  temp_.Write("system2/Zephyl/Quillane.conf", "editor=gedit\n");
  Settings read = ReadSettings(file_system_);
  EXPECT_EQ(read.editor, "gedit");
  EXPECT_EQ(
      read.warnings,
      (std::vector<std::string>{
          "Réglages illisibles / Settings unreadable: " + user_file + " (not a regular file)",
          "Réglages illisibles / Settings unreadable: " + system_file + " (not a regular file)"}));

  // Larger than 1 MiB; and half a megabyte of nested QVariant lists, which is
  // one long line, ignored.
  std::filesystem::remove(user_file);
  temp_.Write("user/Zephyl/Quillane.conf", "editor=vi\n" + std::string(kMaxSettingsBytes, '#'));
  std::string variants = "[General]\ncodepage=";
  while (variants.size() < 510'000) variants += "@Variant(\\0\\0\\0\\t\\0\\0\\0\\x1";
  std::filesystem::remove(system_file);
  temp_.Write("system1/Zephyl/Quillane.conf", variants + "\n");
  read = ReadSettings(file_system_);
  EXPECT_EQ(read.codepage, "windows-1252");
  EXPECT_EQ(read.editor, "gedit");
  EXPECT_EQ(read.warnings,
            (std::vector<std::string>{
                "Réglages illisibles / Settings unreadable: " + user_file + " (too large)",
                "Ligne de réglages ignorée / Settings line ignored: " + system_file + ":2"}));
}

// The files are read through the file system given, so a fake stands in.
TEST(SettingsFake, ReadsThroughTheFileSystemGiven) {
  ScopedEnvironment home("XDG_CONFIG_HOME", "/u");
  ScopedEnvironment dirs("XDG_CONFIG_DIRS", "/s");
  FakeFileSystem file_system;
  file_system.AddUnreadableFile("/u/Zephyl/Quillane.conf");
  file_system.AddFile("/s/Zephyl/Quillane.conf", "editor=gedit\n");
  const Settings read = ReadSettings(file_system);
  EXPECT_EQ(read.editor, "gedit");
  EXPECT_EQ(read.warnings, std::vector<std::string>{"Réglages illisibles / Settings unreadable: "
                                                    "/u/Zephyl/Quillane.conf (cannot be opened)"});
}

TEST(SettingsPaths, FollowTheXdgVariables) {
  const struct Case {
    std::optional<std::string> config_home, home, config_dirs;
    std::vector<std::string> paths;
  } cases[] = {
      {"/c",
       "/h",
       "/s1:/s2",
       {"/c/Zephyl/Quillane.conf", "/s1/Zephyl/Quillane.conf", "/s2/Zephyl/Quillane.conf"}},
      {std::nullopt,
       "/h",
       std::nullopt,
       {"/h/.config/Zephyl/Quillane.conf", "/etc/xdg/Zephyl/Quillane.conf"}},
      {"", "/h", "", {"/h/.config/Zephyl/Quillane.conf", "/etc/xdg/Zephyl/Quillane.conf"}},
      {"relative", std::nullopt, ":relative::/s:", {"/s/Zephyl/Quillane.conf"}},
  };
  for (const Case& c : cases) {
    ScopedEnvironment config_home("XDG_CONFIG_HOME", c.config_home);
    ScopedEnvironment home("HOME", c.home);
    ScopedEnvironment config_dirs("XDG_CONFIG_DIRS", c.config_dirs);
    EXPECT_EQ(SettingsFilePaths(), c.paths);
  }
}

TEST(TextSetup, ACodePageThatIsUnknownOrNotAnsiWarnsAndFallsBack) {
  const struct Case {
    std::string codepage;
    std::string warning;
  } cases[] = {
      {"klingon-1",
       "Réglage codepage inconnu : « klingon-1 », windows-1252 est utilisée / "
       "Unknown codepage setting: \"klingon-1\", windows-1252 is used"},
      {"",
       "Réglage codepage inconnu : «  », windows-1252 est utilisée / "
       "Unknown codepage setting: \"\", windows-1252 is used"},
      {"UTF-16BE",
       "Réglage codepage non ANSI : « UTF-16BE », windows-1252 est utilisée / "
       "codepage setting is not an ANSI code page: \"UTF-16BE\", windows-1252 is used"},
      {"ibm-1047,swaplfnl",
       "Réglage codepage non ANSI : « ibm-1047,swaplfnl », windows-1252 est utilisée / "
       "codepage setting is not an ANSI code page: \"ibm-1047,swaplfnl\", windows-1252 is used"},
      {"x\x1B[31m\n",
       "Réglage codepage inconnu : « x?[31m? », windows-1252 est utilisée / "
       "Unknown codepage setting: \"x?[31m?\", windows-1252 is used"},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.codepage = c.codepage;
    const TextSetup setup = OpenTextSetup(settings);
    EXPECT_EQ(setup.code_page.name(), "windows-1252");
    EXPECT_EQ(setup.warning, c.warning);
  }
}

TEST(TextSetup, StartWarningsAreTheFilesThenTheCodePage) {
  Settings settings;
  EXPECT_EQ(StartWarnings(settings, OpenTextSetup(settings)), "");
  settings.warnings = {"un", "deux"};
  EXPECT_EQ(StartWarnings(settings, OpenTextSetup(settings)), "un\ndeux");
  settings.codepage = "UTF-8";
  const TextSetup setup = OpenTextSetup(settings);
  EXPECT_EQ(StartWarnings(settings, setup), "un\ndeux\n" + setup.warning);
}

}  // namespace
}  // namespace quillane
