/*
 * Runs the installed sonavista with --check, --check-value or no arguments and compares its exit
 * code, standard output and standard error exactly. The CheckCommand fixture writes a valid
 * config.ini, device.txt and mapping.txt into a fresh private installation, and each case then
 * breaks or rewrites one of them before the run. In the cases shown, exit code 0 means the check
 * passed, possibly with notes. Exit code 1 means a configuration file or the desktop session was
 * refused. Exit code 2 means the command line itself was refused.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "AgentInstallation.h"
#include "ConfigFile.h"
#include "LineEnds.h"

namespace {

namespace fs = std::filesystem;

const std::string kConfig = "3\r\n5\r\n2\r\n4\r\n50\r\n200\r\n255\r\n442\r\n";
// Three application keys: key 1 is Player B, key 2 is unassigned ("None" / "Not Set"), and key 3
// is Player A, whose path contains a space.
const std::string kDevice =
    "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = 7\r\n\r\n"
    "App_Name = Player B\r\n/usr/bin/player-b\r\nApp_Name = None\r\nNot Set\r\n"
    "App_Name = Player A\r\n/opt/Player A/run\r\n\r\n- END -\r\n";
// Sections 000 (Player A) and 001 (Player B) in the opposite order to device.txt, so the table
// must look programs up by name rather than by position.
const std::string kMapping =
    "Multi-Media Control Map File\r\n\r\n"
    "000App_Name = Player A\r\nApp_Class = PlayerA\r\nApp_File = player-a\r\n"
    "Play_ACTION = 00000020\r\nStop_ACTION = 00000053\r\nFull_ACTION = 00000046\r\n"
    "Back_ACTION = 00000025\r\nFwd_ACTION = 00000027\r\n\r\n"
    "001App_Name = Player B\r\nApp_Class = player-b\r\nApp_File = player-b\r\n"
    "Play_ACTION = 00001150\r\nStop_ACTION = 00001053\r\nFull_ACTION = 00000046\r\n"
    "Back_ACTION = 0000114e\r\nFwd_ACTION = 00001142\r\n\r\n- END -\r\n";

// kDevice's programs are not installed: the check notes it and goes on.
const std::string kNotes =
    "note: application key 1 (Player B) cannot start its program: cannot find /usr/bin/player-b: "
    "No such file or directory\n"
    "note: application key 3 (Player A) cannot start its program: cannot find /opt/Player A/run: "
    "No such file or directory\n";

class CheckCommand : public ::testing::Test {
 protected:
  // Each call starts a new process that rereads the files as they are at that moment.
  ProcessOutput Check() { return RunProgram(install.Executable("sonavista"), {"--check"}); }

  // Restores all three valid files; loop-based tests call it at the top of every case, so no case
  // inherits the previous one's damage.
  void PutAll() {
    install.PutConfigFile("config.ini", kConfig);
    install.PutConfigFile("device.txt", kDevice);
    install.PutConfigFile("mapping.txt", kMapping);
  }

  AgentInstallation install;
};

// Entry 0 (Player B) gets map id 1 because its section is 001, and entry 2 (Player A) gets 0. The
// unassigned entry gets -1 and NOT_DEFINED in every map field.
TEST_F(CheckCommand, PrintsTheValuesAndTheProgramTable) {
  PutAll();
  auto result = Check();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, kNotes);
  EXPECT_EQ(result.out,
            "config\t3\t5\t2\t4\t50\t200\t255\n"
            "mouse_speed\t7\n"
            "entry\t0\tPlayer B\t/usr/bin/player-b\t1\tPlayer B\tplayer-b\tplayer-b\t"
            "00001150\t00001053\t00000046\t0000114e\t00001142\t\t\t\t\t\t\n"
            "entry\t1\tNone\tNot Set\t-1\tNOT_DEFINED\tNOT_DEFINED\t\t"
            "NOT_DEFINED\tNOT_DEFINED\tNOT_DEFINED\tNOT_DEFINED\tNOT_DEFINED\t\t\t\t\t\t\n"
            "entry\t2\tPlayer A\t/opt/Player A/run\t0\tPlayer A\tPlayerA\tplayer-a\t"
            "00000020\t00000053\t00000046\t00000025\t00000027\t\t\t\t\t\t\n");
}

TEST_F(CheckCommand, EndsAtTheFirstFailingStepWithItsMessageAndReason) {
  // The messages name the config directory by its canonical path, so the expected text is built
  // from that path.
  const std::string dir = fs::canonical(install.ConfigDirectory()).string() + "/";
  struct Case {
    const char* what;
    std::function<void(AgentInstallation&)> breakIt;
    std::string err;
  };
  // The first case to fail ends the check. Only a missing device.txt is preceded by the extra
  // setup warning.
  const Case cases[] = {
      {"no mapping.txt", [](auto& i) { i.RemoveConfigFile("mapping.txt"); },
       "warning: Control Map file Not Found\nreason: cannot open " + dir +
           "mapping.txt: No such file or directory\n"},
      {"no config.ini", [](auto& i) { i.RemoveConfigFile("config.ini"); },
       "warning: Invalid Config file\nreason: " + dir + "config.ini does not exist\n"},
      {"wrong check value",
       [](auto& i) {
         i.PutConfigFile("config.ini", "3\r\n5\r\n2\r\n4\r\n50\r\n200\r\n255\r\n443\r\n");
       },
       "warning: Invalid Config file\nreason: " + dir +
           "config.ini line 8: the check value does not match lines 1 to 7, which give 442\n"},
      {"no device.txt", [](auto& i) { i.RemoveConfigFile("device.txt"); },
       "warning: Thanks for using our PC Remote Control, please run setup before use.\n"
       "warning: Invalid Device file\nreason: cannot open " +
           dir + "device.txt: No such file or directory\n"},
      {"not a device file", [](auto& i) { i.PutConfigFile("device.txt", "Device File\r\n"); },
       "warning: Invalid Device file\nreason: " + dir +
           "device.txt line 1: expected \"Multi-Media Control Device Setup File\"\n"},
      {"no mouse speed",
       [](auto& i) {
         i.PutConfigFile("device.txt", "Multi-Media Control Device Setup File\r\n\r\nCTRL\r\n");
       },
       "warning: Invalid Device file\nreason: " + dir +
           "device.txt line 3: expected \"CTRL MOUSE_MOVEMENT = SPEED\"\n"},
  };
  for (const auto& c : cases) {
    PutAll();
    c.breakIt(install);
    auto result = Check();
    // Every refusal exits with 1 and prints nothing on standard output.
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_EQ(result.err, c.err) << c.what;
    EXPECT_EQ(result.out, "") << c.what;
  }
}

// A bad map header does not stop the check; each program instead gets map id -1.
TEST_F(CheckCommand, AWrongMapHeaderWarnsOncePerProgramAndGoesOn) {
  PutAll();
  install.PutConfigFile("mapping.txt", "Map\r\n\r\n- END -\r\n");
  auto result = Check();
  EXPECT_EQ(result.exitCode, 0);
  // The warning appears three times, once for each of kDevice's three App_Name entries, and is
  // followed by a single reason line.
  std::string warning = "warning: Control Map file Not Found\n";
  EXPECT_EQ(result.err, warning + warning + warning +
                            "reason: " + fs::canonical(install.ConfigDirectory()).string() +
                            "/mapping.txt line 1: expected \"Multi-Media Control Map File\"\n" +
                            kNotes);
  EXPECT_NE(result.out.find("entry\t0\tPlayer B\t/usr/bin/player-b\t-1\tNOT_DEFINED"),
            std::string::npos);
}

TEST_F(CheckCommand, ABrokenMapSectionIsNamedWithItsLineAndTheCheckGoesOn) {
  PutAll();
  std::string mapping = kMapping;
  mapping.erase(mapping.find("App_File = player-b\r\n"), 21);
  install.PutConfigFile("mapping.txt", mapping);
  auto result = Check();
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.err, "reason: " + fs::canonical(install.ConfigDirectory()).string() +
                            "/mapping.txt line 14: expected \"App_File = \" in the section of "
                            "Player B\n" +
                            kNotes);
  EXPECT_NE(result.out.find("entry\t0\tPlayer B\t/usr/bin/player-b\t-1\tNOT_DEFINED"),
            std::string::npos);
}

// What users make of the files: a FIFO or a device in place of one, a directory, a broken link,
// a file far too large. Each is refused at once, with the reason, and never waited on.
TEST_F(CheckCommand, RefusesAFileThatCannotBeReadAndSaysWhy) {
  const std::string dir = fs::canonical(install.ConfigDirectory()).string() + "/";
  // ASSERT_EQ inside the lambda only ends the lambda on failure; the case then goes on to its own
  // checks.
  auto fifo = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); };
  const std::string mapMissing = "warning: Control Map file Not Found\nreason: ";
  struct Case {
    const char* file;
    std::function<void(const std::string& path)> make;
    std::string err;
  };
  // Each case puts an unreadable object where the file belongs. The file-type cases are refused
  // with "is not a regular file". The symlink loop and the dangling link are refused with the open
  // error. The oversized files are refused with a size limit: 16 MiB for mapping.txt and 1 MiB for
  // device.txt.
  const Case cases[] = {
      {"mapping.txt", fifo, mapMissing + dir + "mapping.txt is not a regular file\n"},
      {"mapping.txt", [](auto& path) { fs::create_symlink("/dev/zero", path); },
       mapMissing + dir + "mapping.txt is not a regular file\n"},
      {"mapping.txt", [](auto& path) { fs::create_directory(path); },
       mapMissing + dir + "mapping.txt is not a regular file\n"},
      {"mapping.txt", [](auto& path) { fs::create_symlink(path, path); },
       mapMissing + "cannot open " + dir + "mapping.txt: Too many levels of symbolic links\n"},
      {"mapping.txt", [](auto& path) { fs::create_symlink(path + ".gone", path); },
       mapMissing + "cannot open " + dir + "mapping.txt: No such file or directory\n"},
      {"mapping.txt",
       [](auto& path) {
         std::ofstream(path) << kMapping;
         // (16 << 20) + 1 = 16777217 bytes, one byte over the limit named in the message.
         fs::resize_file(path, (16 << 20) + 1);
       },
       mapMissing + dir + "mapping.txt is larger than 16777216 bytes\n"},
      {"config.ini", fifo,
       "warning: Invalid Config file\nreason: " + dir + "config.ini is not a regular file\n"},
      {"device.txt", fifo,
       "warning: Invalid Device file\nreason: " + dir + "device.txt is not a regular file\n"},
      {"device.txt",
       [](auto& path) {
         std::ofstream(path) << kDevice;
         // (1 << 20) + 1 = 1048577 bytes, one byte over device.txt's limit.
         fs::resize_file(path, (1 << 20) + 1);
       },
       "warning: Invalid Device file\nreason: " + dir +
           "device.txt is larger than 1048576 bytes\n"},
  };
  for (const auto& c : cases) {
    PutAll();
    const std::string path = dir + c.file;
    // Removes the valid file that PutAll just wrote, so the case can create its own object at that
    // path.
    fs::remove(path);
    c.make(path);
    auto result = Check();
    SCOPED_TRACE(c.err);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    // remove_all also deletes a directory left by a case, so the next PutAll can write a plain
    // file there again.
    fs::remove_all(path);
  }
}

// The output for the CR LF files is the reference. Each variant, with LF endings or with two
// trailing blanks before each LF, must give the same output and the same notes.
TEST_F(CheckCommand, ReadsFilesEditedByHand) {
  auto asEdited = [](const std::string& text, const char* lineEnd) {
    return WithLineEnds(text, [lineEnd](std::size_t) { return lineEnd; });
  };
  PutAll();
  const std::string expected = Check().out;
  ASSERT_NE(expected, "");
  // The second line end leaves two trailing blanks on every line.
  for (const char* lineEnd : {"\n", "  \n"}) {
    install.PutConfigFile("config.ini", asEdited(kConfig, lineEnd));
    // device.txt's first line must be exactly the header; blanks elsewhere are trimmed.
    std::string device = asEdited(kDevice, lineEnd);
    // Restores the exact header as the first line, removing the blanks the edit added, and keeps
    // that line's '\n'.
    device.replace(0, device.find('\n'), "Multi-Media Control Device Setup File");
    install.PutConfigFile("device.txt", device);
    // No line end after "- END -".
    std::string mapping = asEdited(kMapping, lineEnd);
    // "- END -" is 7 characters, so the file ends right after it, with no line end.
    install.PutConfigFile("mapping.txt", mapping.substr(0, mapping.rfind("- END -") + 7));
    auto result = Check();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, kNotes);
    EXPECT_EQ(result.out, expected);
  }
}

TEST_F(CheckCommand, RefusesANumberTooLargeForAnyType) {
  PutAll();
  // The check value of the values as read when the long number was taken for 0.
  const std::string huge(400, '9');
  const auto check = sv::CheckValue({3, 5, 2, 4, 0, 200, 255});
  install.PutConfigFile("config.ini", "3\r\n5\r\n2\r\n4\r\n" + huge + "\r\n200\r\n255\r\n" +
                                          std::to_string(*check) + "\r\n");
  auto result = Check();
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "warning: Invalid Config file\nreason: " +
                            fs::canonical(install.ConfigDirectory()).string() +
                            "/config.ini line 5: the tick interval is out of range\n");
}

// Runs the bundled installation data, with its device.txt, as the check would see them.
TEST_F(CheckCommand, TheBundledConfigurationStartsAndAssignsKnownPrograms) {
  install.PutBundledConfig();
  auto result = Check();
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The players need not be installed; the check only notes those that are not.
  std::istringstream lines(result.err);
  // Checks that each line of standard error starts with "note: "; rfind with position 0 tests only
  // the prefix.
  for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("note: ", 0), 0u) << line;
  // The first output line holds the seven bundled config.ini values.
  EXPECT_EQ(result.out.substr(0, result.out.find('\n')), "config\t3\t5\t2\t4\t50\t200\t255");
  // Every assigned program has a section in the bundled map: its id is not -1.
  EXPECT_EQ(result.out.find("\t-1\t"), std::string::npos) << result.out;
}

TEST(CheckValue, PrintsTheCheckOfSevenValues) {
  AgentInstallation install;
  auto sonavista = install.Executable("sonavista");
  auto result = RunProgram(sonavista, {"--check-value", "3", "5", "2", "4", "50", "200", "255"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out, "442\n");
  // Options come in any order.
  EXPECT_EQ(
      RunProgram(sonavista, {"--verbose", "--check-value", "3", "5", "2", "4", "50", "200", "255"})
          .out,
      "442\n");
}

// Each refused argument list exits with 2, writes one line to standard error and prints nothing on
// standard output.
TEST(CheckValue, RefusesWhatTheAgentWouldRefuseAndSaysWhy) {
  AgentInstallation install;
  struct Case {
    std::vector<std::string> values;
    std::string err;
  };
  const Case cases[] = {
      {{"3", "5"}, "sonavista: --check-value takes the seven values of config.ini lines 1 to 7\n"},
      {{"3", "5", "2", "4", "5x", "200", "255"},
       "sonavista: --check-value: not a whole number: 5x\n"},
      {{"0", "5", "2", "4", "50", "200", "255"},
       "sonavista: --check-value: config.ini line 1: the program count is 0\n"},
      {{"3", "12", "2", "4", "50", "200", "255"},
       "sonavista: --check-value: config.ini line 2: the button count must be 1 to 11\n"},
      {{"3", "5", "2", "4", "50", "200", "256"},
       "sonavista: --check-value: config.ini line 7: the AA allowance is out of range\n"},
      {{"3", "5", "2", "4", "2147483647", "200", "255"},
       "sonavista: --check-value: config.ini line 5: the tick interval is too large for the "
       "check\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> arguments = {"--check-value"};
    arguments.insert(arguments.end(), c.values.begin(), c.values.end());
    auto result = RunProgram(install.Executable("sonavista"), arguments);
    EXPECT_EQ(result.exitCode, 2) << c.err;
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

// In the second argument list --verbose follows --virtual-receiver, and it must not be taken as
// the socket PATH.
TEST(AgentCommand, SaysWhatAnOptionLacks) {
  AgentInstallation install;
  for (const auto& arguments : {std::vector<std::string>{"--virtual-receiver"},
                                std::vector<std::string>{"--virtual-receiver", "--verbose"}}) {
    auto result = RunProgram(install.Executable("sonavista"), arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err,
              "sonavista: --virtual-receiver needs a PATH: the virtual remote's socket\n");
  }
}

// The third argument to RunProgram removes the variables through which a desktop session would be
// found.
TEST(AgentCommand, WithoutADesktopSessionSaysSoInsteadOfCrashing) {
  AgentInstallation install;
  install.PutBundledConfig();
  auto result = RunProgram(install.Executable("sonavista"), {},
                           {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("no desktop session"), std::string::npos) << result.err;
}

}  // namespace
