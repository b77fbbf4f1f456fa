/*
 * Tests how ConfigPaths::ForUser picks the configuration directory and how CompleteUserCopy fills
 * it. A writable installation is used in place. A read-only one sends every path into a copy under
 * the user's configuration directory. CompleteUserCopy copies into that copy each installed file
 * it lacks and leaves files already there untouched. Every case starts from a SimFiles holding the
 * installed config.ini and mapping.txt.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "ConfigPaths.h"
#include "SimFiles.h"

namespace sv {
namespace {

constexpr char kInstalled[] = "/opt/sonavista/config";
constexpr char kUserCopy[] = "/home/user/.config/sonavista";

// An installation with the bundled config.ini and mapping.txt and no device.txt yet.
void Install(SimFiles& files) {
  files.PutFile(std::string(kInstalled) + "/config.ini", "installed ini");
  files.PutFile(std::string(kInstalled) + "/mapping.txt", "installed map");
}

class ConfigPathsTest : public ::testing::Test {
 protected:
  ConfigPathsTest() { Install(files); }

  // The installation as a package leaves it: owned by the administrator.
  void MakeInstallationReadOnly() { files.PutReadOnlyDirectory(kInstalled); }

  // Content gives no value when the file is absent, which the device.txt check relies on.
  std::optional<std::string> InCopy(const std::string& name) const {
    return files.Content(std::string(kUserCopy) + "/" + name);
  }

  SimFiles files;
};

TEST_F(ConfigPathsTest, AWritableInstallationIsUsedAsItIs) {
  const ConfigPaths paths = ConfigPaths::ForUser(files);
  EXPECT_EQ(paths.directory, kInstalled);
  EXPECT_EQ(paths.mapFile, std::string(kInstalled) + "/mapping.txt");

  ASSERT_TRUE(CompleteUserCopy(files, paths));
  EXPECT_FALSE(files.EntryExists(kUserCopy));
}

TEST_F(ConfigPathsTest, AReadOnlyInstallationIsCopiedForTheUserOnFirstUse) {
  MakeInstallationReadOnly();
  const ConfigPaths paths = ConfigPaths::ForUser(files);
  EXPECT_EQ(paths.directory, kUserCopy);
  EXPECT_EQ(paths.configIni, std::string(kUserCopy) + "/config.ini");
  EXPECT_EQ(paths.deviceFile, std::string(kUserCopy) + "/device.txt");

  ASSERT_TRUE(CompleteUserCopy(files, paths));
  EXPECT_EQ(InCopy("config.ini"), "installed ini");
  EXPECT_EQ(InCopy("mapping.txt"), "installed map");
  // The setup tool writes the first device.txt; none is made up.
  EXPECT_FALSE(InCopy("device.txt").has_value());
  // Saving goes to the copy, as the installation refuses it.
  EXPECT_TRUE(files.WriteReplacing(paths.deviceFile, "saved"));
}

TEST_F(ConfigPathsTest, TheUsersCopyKeepsItsEditsAndGetsBackWhatWasRemoved) {
  MakeInstallationReadOnly();
  // The installation holds a device.txt here too, yet the copy's own device.txt is kept and only
  // the missing config.ini is copied.
  files.PutFile(std::string(kInstalled) + "/device.txt", "installed device");
  const ConfigPaths paths = ConfigPaths::ForUser(files);
  files.PutFile(paths.mapFile, "edited map");
  files.PutFile(paths.deviceFile, "own device");

  ASSERT_TRUE(CompleteUserCopy(files, paths));
  EXPECT_EQ(InCopy("mapping.txt"), "edited map");
  EXPECT_EQ(InCopy("device.txt"), "own device");
  EXPECT_EQ(InCopy("config.ini"), "installed ini");
}

TEST_F(ConfigPathsTest, WithoutAUserConfigurationDirectoryTheInstallationIsUsed) {
  MakeInstallationReadOnly();
  // With userConfigDirectory empty there is nowhere to copy to, so ForUser keeps the read-only
  // installation.
  files.userConfigDirectory.clear();
  EXPECT_EQ(ConfigPaths::ForUser(files).directory, kInstalled);
}

TEST_F(ConfigPathsTest, ACopyThatCannotBeMadeSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(SimFiles&)> arrange;
    std::string reason;
  };
  const Case cases[] = {
      {"home not writable", [](SimFiles& f) { f.PutReadOnlyDirectory("/home/user"); },
       "cannot make directory /home/user/.config/sonavista: Permission denied"},
      {"a file in the directory's place",
       [](SimFiles& f) { f.PutFile("/home/user/.config", "not a directory"); },
       "cannot make directory /home/user/.config/sonavista: Not a directory"},
      {"installed map unreadable",
       [](SimFiles& f) {
         f.PutUnopenable("/opt/sonavista/config/mapping.txt", "Permission denied");
       },
       "cannot open /opt/sonavista/config/mapping.txt: Permission denied"},
      {"copy full", [](SimFiles& f) { f.FailNextWrite("No space left on device"); },
       "/home/user/.config/sonavista/config.ini: No space left on device"},
  };
  // Each case gets a fresh SimFiles so the failure one case arranges cannot carry into the next;
  // the "copy full" message names config.ini, so config.ini is the first file written.
  for (const auto& c : cases) {
    SimFiles fresh;
    Install(fresh);
    fresh.PutReadOnlyDirectory(kInstalled);
    c.arrange(fresh);
    auto copied = CompleteUserCopy(fresh, ConfigPaths::ForUser(fresh));
    ASSERT_FALSE(copied) << c.name;
    // Each message carries the failing path and the system's reason text.
    EXPECT_EQ(copied.error().message, c.reason) << c.name;
  }
}

}  // namespace
}  // namespace sv
