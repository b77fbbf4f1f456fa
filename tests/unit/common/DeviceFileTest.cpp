/*
 * Tests the device.txt format. FormatDeviceFile renders the mouse speed and three name/path pairs
 * as twelve CRLF lines, and WriteDeviceFile saves that text. ParseDeviceFile reads text into a
 * speed and pairs, and LoadDeviceFile reads the file at paths.deviceFile into a ProgramTable and a
 * speed. The tests expect every refusal to leave both as they were, checked against the fixture's
 * starting speed of 5 and first name "None". Writing refuses names or paths that would not read
 * back, and a failed write keeps the old file.
 */
#include <gtest/gtest.h>

#include <functional>

#include "DeviceFile.h"
#include "LineEnds.h"
#include "SimFiles.h"
#include "TextLines.h"

namespace sv {
namespace {

class DeviceFileTest : public ::testing::Test {
 protected:
  DeviceFileTest() { files.PutDirectory(paths.directory); }

  // The number of pairs read, or -1 when the file was refused.
  int Load(const std::string& text) {
    files.PutFile(paths.deviceFile, text);
    return LoadAgain();
  }
  // Reads the file already stored without replacing it, so a test can load what WriteDeviceFile
  // just wrote.
  int LoadAgain() {
    auto loaded = LoadDeviceFile(files, paths, table, mouseSpeed);
    return loaded ? *loaded : -1;
  }

  SimFiles files;
  ConfigPaths paths = ConfigPaths::In("/opt/sonavista/config");
  ProgramTable table = MakeProgramTable(3, 5);
  std::int32_t mouseSpeed = 5;
  std::array<ProgramAssignment, 3> programs = {{
      {"VLC media player", "/usr/bin/vlc"},
      {"mpv", "/usr/bin/mpv"},
      {"None", "Not Set"},
  }};
};

TEST_F(DeviceFileTest, ReadsTheFileTheSetupToolWrites) {
  ASSERT_EQ(Load(FormatDeviceFile(7, programs)), 3);
  EXPECT_EQ(mouseSpeed, 7);
  EXPECT_EQ(table[0].name, "VLC media player");
  EXPECT_EQ(table[0].path, "/usr/bin/vlc");
  EXPECT_EQ(table[1].name, "mpv");
  EXPECT_EQ(table[2].name, "None");
  EXPECT_EQ(table[2].path, "Not Set");
}

TEST_F(DeviceFileTest, WritesTheTwelveLineLayoutWithCrLf) {
  EXPECT_EQ(FormatDeviceFile(7, programs),
            "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = 7\r\n\r\n"
            "App_Name = VLC media player\r\n/usr/bin/vlc\r\nApp_Name = mpv\r\n/usr/bin/mpv\r\n"
            "App_Name = None\r\nNot Set\r\n\r\n- END -\r\n");
}

TEST_F(DeviceFileTest, KeepsPathLetterCaseWhenWriting) {
  programs[0].path = "/home/Ann/bin/MyPlayer";
  ASSERT_TRUE(WriteDeviceFile(files, paths, 5, programs));
  ASSERT_EQ(LoadAgain(), 3);
  EXPECT_EQ(table[0].path, "/home/Ann/bin/MyPlayer");
}

TEST_F(DeviceFileTest, ReadsTheMouseSpeedByRule) {
  struct Case {
    const char* line;
    std::int32_t agentSpeed;
    std::int32_t setupSpeed;
  };
  // agentSpeed uses the default options and setupSpeed sets negativeSpeedIsDefault. Both turn 0
  // and unreadable text into 5, while a negative speed is kept by the agent but becomes 5 for
  // setup. 2.5 reads as 2, blanks around the number are allowed, and the "CTRL " prefix may be
  // left out.
  const Case cases[] = {
      {"CTRL MOUSE_MOVEMENT = 0", 5, 5},   {"CTRL MOUSE_MOVEMENT = -3", -3, 5},
      {"MOUSE_MOVEMENT = -3", -3, 5},      {"CTRL MOUSE_MOVEMENT =   9  ", 9, 9},
      {"CTRL MOUSE_MOVEMENT = 2.5", 2, 2}, {"CTRL MOUSE_MOVEMENT = fast", 5, 5},
  };
  for (const auto& c : cases) {
    std::string text = std::string(kDeviceFileHeader) + "\r\n\r\n" + c.line + "\r\n\r\n- END -\r\n";
    auto agent = ParseDeviceFile(text, {.maxPairs = 3});
    auto setup = ParseDeviceFile(text, {.maxPairs = 3, .negativeSpeedIsDefault = true});
    ASSERT_TRUE(agent && setup) << c.line;
    EXPECT_EQ(agent->mouseSpeed, c.agentSpeed) << c.line;
    EXPECT_EQ(setup->mouseSpeed, c.setupSpeed) << c.line;
  }
}

TEST_F(DeviceFileTest, RefusesAFileThatIsNotADeviceFileSaysWhereAndChangesNothing) {
  const std::string good = FormatDeviceFile(7, programs);
  const std::string header = std::string(kDeviceFileHeader) + "\r\n";
  const std::string badHeader = "line 1: expected \"Multi-Media Control Device Setup File\"";
  const std::string badSpeed = "line 3: expected \"CTRL MOUSE_MOVEMENT = SPEED\"";
  struct Case {
    std::string text;
    std::string reason;
  };
  const Case cases[] = {
      {good.substr(0, good.find("\r\n")) + " " + good.substr(good.find("\r\n")), badHeader},
      {"multi-media control device setup file" + good.substr(good.find("\r\n")), badHeader},
      {"", badHeader},
      {header + "\r\nCTRL SPEED = 7\r\n\r\n- END -\r\n", badSpeed},
      {header, badSpeed},
      {header + "\r\nMOUSE_MOVEMENT = 99999999999\r\n", "line 3: the mouse speed is out of range"},
  };
  for (const auto& c : cases) {
    // ParseDeviceFile gives the bare reason; LoadDeviceFile puts the path and a space before it.
    EXPECT_EQ(ParseDeviceFile(c.text, {}).error().message, c.reason) << c.text;
    files.PutFile(paths.deviceFile, c.text);
    auto loaded = LoadDeviceFile(files, paths, table, mouseSpeed);
    ASSERT_FALSE(loaded) << c.text;
    EXPECT_EQ(loaded.error().message, paths.deviceFile + " " + c.reason);
    EXPECT_EQ(mouseSpeed, 5);
    EXPECT_EQ(table[0].name, "None");
  }
  files.Remove(paths.deviceFile);
  EXPECT_EQ(LoadAgain(), -1);
}

TEST_F(DeviceFileTest, ReadsAFileEditedByHand) {
  const std::string written = FormatDeviceFile(7, programs);
  const std::string edited[] = {
      WithLineEnds(written, [](std::size_t) { return "\n"; }),
      WithLineEnds(written, [](std::size_t line) { return line % 2 ? "\n" : "\r\n"; }),
      // Blanks after the values, and no line end after "- END -".
      std::string(kDeviceFileHeader) +
          "\n\nCTRL MOUSE_MOVEMENT = 7  \n\n"
          "App_Name = VLC media player \n/usr/bin/vlc  \nApp_Name = mpv\n/usr/bin/mpv\n"
          "App_Name = None\nNot Set\n\n- END -",
  };
  for (const auto& text : edited) {
    // Resetting before each text keeps a value read earlier from hiding a failed read.
    table = MakeProgramTable(3, 5);
    mouseSpeed = 5;
    ASSERT_EQ(Load(text), 3) << text;
    EXPECT_EQ(mouseSpeed, 7);
    EXPECT_EQ(table[0].name, "VLC media player");
    EXPECT_EQ(table[0].path, "/usr/bin/vlc");
    EXPECT_EQ(table[2].path, "Not Set");
  }
}

TEST_F(DeviceFileTest, AFileThatCannotBeReadIsRefusedWithItsReason) {
  struct Case {
    const char* what;
    std::function<void()> put;
    std::string reason;
  };
  // Cases run in order on the same files, each put replacing the entry at deviceFile. A FIFO or a
  // directory is refused as not a regular file. Unopenable or missing files report the system's
  // reason after "cannot open".
  const Case cases[] = {
      {"a FIFO", [&] { files.PutSpecialFile(paths.deviceFile); },
       paths.deviceFile + " is not a regular file"},
      {"a directory", [&] { files.PutDirectory(paths.deviceFile); },
       paths.deviceFile + " is not a regular file"},
      {"a link loop",
       [&] { files.PutUnopenable(paths.deviceFile, "Too many levels of symbolic links"); },
       "cannot open " + paths.deviceFile + ": Too many levels of symbolic links"},
      {"too large",
       [&] {
         files.PutFile(paths.deviceFile,
                       FormatDeviceFile(7, programs) + std::string(kDeviceFileSizeLimit, ' '));
       },
       paths.deviceFile + " is larger than 1048576 bytes"},
      {"missing", [&] { files.Remove(paths.deviceFile); },
       "cannot open " + paths.deviceFile + ": No such file or directory"},
  };
  for (const auto& c : cases) {
    c.put();
    auto loaded = LoadDeviceFile(files, paths, table, mouseSpeed);
    ASSERT_FALSE(loaded) << c.what;
    EXPECT_EQ(loaded.error().message, c.reason);
    EXPECT_EQ(mouseSpeed, 5);
    EXPECT_EQ(table[0].name, "None");
  }
}

TEST_F(DeviceFileTest, FindsPairsAnywhereUntilTheEndLineAndTrimsThem) {
  // The stray line is skipped and blanks are trimmed from both lines of the pair. "- END -" stops
  // reading, so the mpv pair after it is not read: one pair loads and table[1] keeps "None".
  std::string text = std::string(kDeviceFileHeader) +
                     "\r\n\r\nCTRL MOUSE_MOVEMENT = 5\r\n\r\n"
                     "a stray line\r\n"
                     "  App_Name = VLC media player  \r\n  /usr/bin/vlc \r\n"
                     "- END -\r\n"
                     "App_Name = mpv\r\n/usr/bin/mpv\r\n";
  EXPECT_EQ(Load(text), 1);
  EXPECT_EQ(table[0].name, "VLC media player");
  EXPECT_EQ(table[0].path, "/usr/bin/vlc");
  EXPECT_EQ(table[1].name, "None");
}

TEST_F(DeviceFileTest, ReadsNoMorePairsThanTheProgramCount) {
  // A two-entry table limits reading to two pairs though the file holds three.
  table = MakeProgramTable(2, 5);
  EXPECT_EQ(Load(FormatDeviceFile(7, programs)), 2);
}

TEST_F(DeviceFileTest, FewerPairsLeaveTheOtherEntriesAsTheyWere) {
  // "Kept" shows that entries with no pair read are not reset to the table's defaults.
  table[1].name = "Kept";
  std::string text = std::string(kDeviceFileHeader) +
                     "\r\n\r\nCTRL MOUSE_MOVEMENT = 5\r\n\r\nApp_Name = mpv\r\n/usr/bin/mpv\r\n";
  EXPECT_EQ(Load(text), 1);
  EXPECT_EQ(table[0].name, "mpv");
  EXPECT_EQ(table[1].name, "Kept");
}

TEST_F(DeviceFileTest, ANameOnTheLastLineGetsAnEmptyPath) {
  // No path line follows the last name; it reads as an empty path and the pair still counts.
  std::string text =
      std::string(kDeviceFileHeader) + "\r\n\r\nCTRL MOUSE_MOVEMENT = 5\r\n\r\nApp_Name = mpv";
  EXPECT_EQ(Load(text), 1);
  EXPECT_EQ(table[0].name, "mpv");
  EXPECT_EQ(table[0].path, "");
}

// A line break would shift every line after it: the file would not read back as written.
TEST_F(DeviceFileTest, RefusesALineBreakInANameOrPathAndKeepsTheOldFile) {
  struct Case {
    std::size_t key;
    ProgramAssignment program;
    const char* reason;
  };
  // Applications are numbered from 1, so key 1 is Application 2; a lone CR is refused like an LF.
  const Case cases[] = {
      {1,
       {"mpv", "/opt/a\nApp_Name = mpv"},
       "the program or path of Application 2 holds a line break"},
      {0,
       {"VLC\rmedia player", "/usr/bin/vlc"},
       "the program or path of Application 1 holds a line break"},
  };
  // This first write succeeds, so each refused write can be compared with its text.
  ASSERT_TRUE(WriteDeviceFile(files, paths, 7, programs));
  for (const auto& c : cases) {
    auto changed = programs;
    changed[c.key] = c.program;
    auto result = WriteDeviceFile(files, paths, 9, changed);
    ASSERT_FALSE(result) << c.reason;
    EXPECT_EQ(result.error().message, c.reason);
    EXPECT_EQ(files.Content(paths.deviceFile), FormatDeviceFile(7, programs)) << c.reason;
  }
}

// A nameless App_Name line is skipped when read, and its path line read as any other: unless
// nothing follows, such a key is written as having no program.
TEST_F(DeviceFileTest, KeysWithoutANameReadBackOnTheirOwnKeys) {
  struct Case {
    std::array<ProgramAssignment, 3> written;
    const char* nameLines;
    std::vector<std::string> namesRead;
  };
  // A blank or whitespace-only name followed by later programs is written as "None" and read back
  // as that name. Keys left wholly empty at the end are written with an empty name and skipped, so
  // fewer pairs read back. In the third case the path "App_Name = mpv" is read as key 1's path,
  // not as a new name.
  const Case cases[] = {
      {{{{"", ""}, {"mpv", "/usr/bin/mpv"}, {"", ""}}}, "None|mpv|", {"None", "mpv"}},
      {{{{"VLC", "/usr/bin/vlc"}, {"  ", "/usr/bin/x"}, {"mpv", "/usr/bin/mpv"}}},
       "VLC|None|mpv",
       {"VLC", "None", "mpv"}},
      {{{{"VLC", "/usr/bin/vlc"}, {"", "App_Name = mpv"}, {"", ""}}}, "VLC|None|", {"VLC", "None"}},
      {{{{"VLC", "/usr/bin/vlc"}, {"", ""}, {"", ""}}}, "VLC||", {"VLC"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteDeviceFile(files, paths, 5, c.written));
    // The name lines are lines 5, 7 and 9.
    std::string nameLines;
    const std::string written = files.Content(paths.deviceFile).value_or("");
    LineReader reader(written);
    // Skips the header, blank, speed and blank lines; the loop's increment then skips each path
    // line.
    for (int skipped = 0; skipped < 4; ++skipped) reader.Next();
    for (int key = 0; key < 3; ++key, reader.Next()) {
      auto name = TextAfter(reader.Next().value_or(""), "App_Name = ");
      ASSERT_TRUE(name) << c.nameLines;
      nameLines += (key == 0 ? "" : "|") + std::string(*name);
    }
    EXPECT_EQ(nameLines, c.nameLines);
    table = MakeProgramTable(3, 5);
    ASSERT_EQ(LoadAgain(), static_cast<int>(c.namesRead.size())) << c.nameLines;
    for (std::size_t key = 0; key < c.namesRead.size(); ++key) {
      EXPECT_EQ(table[key].name, c.namesRead[key]) << c.nameLines;
      // Paths read back as written even for keys whose name was rewritten.
      EXPECT_EQ(table[key].path, c.written[key].path) << c.nameLines;
    }
  }
}

TEST_F(DeviceFileTest, AFailedWriteKeepsTheOldFile) {
  ASSERT_TRUE(WriteDeviceFile(files, paths, 7, programs));
  // Only the second WriteDeviceFile fails; its reason reaches the error message and the file keeps
  // the speed-7 text.
  files.FailNextWrite("No space left on device");
  auto result = WriteDeviceFile(files, paths, 9, programs);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message.find("No space left"), std::string::npos);
  EXPECT_EQ(files.Content(paths.deviceFile), FormatDeviceFile(7, programs));
}

}  // namespace
}  // namespace sv
