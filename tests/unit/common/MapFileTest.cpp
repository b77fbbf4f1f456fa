/*
 * These tests cover LoadMapFile and LoadMapEntries. Section and MapText build map text, the
 * fixture puts it in a simulated file system, and the map is loaded into a table of three
 * programs. The loader reports through two channels, which the fixture keeps apart: warn collects
 * the user-facing warnings, and tell collects reasons that carry the path and line number. Load
 * reduces the result to a count of replaced entries, or -1 when the whole file is refused.
 * Together the tests cover name matching, duplicate sections, broken and cut sections, the header,
 * hand-edited line ends and files that cannot be read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <span>

#include "LineEnds.h"
#include "MapFile.h"
#include "SimFiles.h"

namespace sv {
namespace {

// The id is glued straight onto "App_Name = ". Each section is nine lines: name, class, file, five
// actions and a closing blank line. `code` replaces Stop_ACTION, the second action, so it lands in
// actionCodes[1].
std::string Section(const std::string& id, const std::string& name, const std::string& appClass,
                    const std::string& code = "00001150") {
  return id + "App_Name = " + name + "\r\nApp_Class = " + appClass + "\r\nApp_File = " + name +
         "\r\nPlay_ACTION = 00000020\r\nStop_ACTION = " + code +
         "\r\nNext_ACTION = 0000004e\r\nBack_ACTION = 00000025\r\nFwd_ACTION = 00000027\r\n\r\n";
}

std::string MapText(const std::string& sections) {
  return "Multi-Media Control Map File\r\ncomment\r\n" + sections + "- END -\r\n";
}

class MapFileTest : public ::testing::Test {
 protected:
  // The number of map entries replaced, or -1 when the file was refused.
  int Load(const std::string& text) {
    // Replacing the file on each call lets one test load several texts in a row. Clearing problems
    // makes each call's reasons stand alone; warnings keep accumulating.
    files.PutFile(paths.mapFile, text);
    problems.clear();
    // The 5 matches the action count given to MakeProgramTable.
    auto loaded = LoadMapFile(files, paths, table, 5, warn, tell);
    return loaded ? *loaded : -1;
  }

  SimFiles files;
  ConfigPaths paths = ConfigPaths::In("/opt/sonavista/config");
  ProgramTable table = MakeProgramTable(3, 5);
  std::vector<std::string> warnings;
  ShowWarningFn warn = [this](std::string_view text) { warnings.emplace_back(text); };
  std::vector<std::string> problems;
  ShowWarningFn tell = [this](std::string_view text) { problems.emplace_back(text); };
};

TEST_F(MapFileTest, FindsTheSectionByNameAndKeepsItsId) {
  table[0].name = "Player B";
  // The count is 3 because programs left at the defaults are counted as replaced too. Program 0
  // takes the second section, so its id is 1 and not its position.
  EXPECT_EQ(Load(MapText(Section("000", "Player A", "a") + Section("001", "Player B", "b"))), 3);
  EXPECT_EQ(table[0].map.programId, 1);
  EXPECT_EQ(table[0].map.appName, "Player B");
  EXPECT_EQ(table[0].map.appClass, "b");
  EXPECT_EQ(table[0].map.appFile, "Player B");
  EXPECT_EQ(table[0].map.actionCodes[0], "00000020");
  EXPECT_EQ(table[0].map.actionCodes[4], "00000027");
  // A slot past the five actions that were read stays empty, not "NOT_DEFINED".
  EXPECT_EQ(table[0].map.actionCodes[5], "");
  // "None" finds no section: the defaults.
  EXPECT_EQ(table[1].map.programId, -1);
  EXPECT_EQ(table[1].map.appClass, "NOT_DEFINED");
  EXPECT_EQ(table[1].map.actionCodes[4], "NOT_DEFINED");
  EXPECT_TRUE(warnings.empty());
}

TEST_F(MapFileTest, TheLaterOfTwoSectionsWithOneNameWins) {
  table[0].name = "Player A";
  // The second section overrides the first, including its Stop_ACTION code in slot 1.
  Load(MapText(Section("000", "Player A", "first") +
               Section("001", "Player A", "second", "0000114d")));
  EXPECT_EQ(table[0].map.programId, 1);
  EXPECT_EQ(table[0].map.appClass, "second");
  EXPECT_EQ(table[0].map.actionCodes[1], "0000114d");
}

TEST_F(MapFileTest, NamesMatchCaseSensitivelyAfterTrimming) {
  table[0].name = "  Player A ";
  table[1].name = "player a";
  // Both sides are trimmed, but case must match, so "player a" finds nothing.
  Load(MapText(Section("000", "Player A  ", "a")));
  EXPECT_EQ(table[0].map.programId, 0);
  EXPECT_EQ(table[1].map.programId, -1);
}

TEST_F(MapFileTest, ABrokenSectionKeepsThatProgramsEntryAndLoadsTheOthers) {
  table[0].name = "Player A";
  table[1].name = "Broken";
  table[1].map.appClass = "kept";
  std::string broken = "001App_Name = Broken\r\nApp_Class = b\r\nPlay_ACTION = 00000020\r\n\r\n";
  // 2 counts Player A and the third program; Broken keeps its old entry.
  EXPECT_EQ(Load(MapText(Section("000", "Player A", "a") + broken)), 2);
  EXPECT_EQ(table[0].map.appClass, "a");
  EXPECT_EQ(table[1].map.appClass, "kept");
  EXPECT_EQ(problems, std::vector<std::string>{paths.mapFile +
                                               " line 14: expected \"App_File = \" in the section "
                                               "of Broken"});
}

TEST_F(MapFileTest, AFileEndingInsideAWantedSectionIsAFailedRead) {
  table[0].name = "Player A";
  table[0].map.appClass = "kept";
  struct Case {
    std::string cut;
    std::string problem;
  };
  const std::string head = "000App_Name = Player A\r\nApp_Class = a\r\nApp_File = a\r\n";
  const Case cases[] = {
      {"000App_Name = Player A\r\n", "line 4: expected \"App_Class = \""},
      {head, "line 6: expected \"_ACTION = \""},
      {head + "Play_ACTION = 00000020\r\n", "line 7: expected \"_ACTION = \""},
      {"99999999999App_Name = Player A\r\n", "line 3: the program id is out of range"},
  };
  for (const auto& c : cases) {
    Load("Multi-Media Control Map File\r\n\r\n" + c.cut);
    // A failed read leaves that program's entry untouched.
    EXPECT_EQ(table[0].map.appClass, "kept") << c.cut;
    EXPECT_EQ(problems, std::vector<std::string>{paths.mapFile + " " + c.problem +
                                                 " in the section of Player A"});
  }
}

TEST_F(MapFileTest, AnUnreadLineSixIsSkippedAndLinesAfterTheEndAreNeverRead) {
  table[0].name = "Player A";
  table[1].name = "Late";
  std::string six = Section("000", "Player A", "a");
  // rfind finds the closing blank line; +2 puts the inserted text after the last action's line
  // end, so it becomes a sixth action line.
  six.insert(six.rfind("\r\n\r\n") + 2, "Extra_ACTION = 00000041\r\n");
  // Late's section comes after "- END -", so it is never found and keeps the default id -1.
  Load(MapText(six) + Section("001", "Late", "late"));
  EXPECT_EQ(table[0].map.appClass, "a");
  EXPECT_EQ(table[1].map.programId, -1);
}

TEST_F(MapFileTest, AcceptsBlanksAroundTheHeader) {
  table[0].name = "Player A";
  // Blanks around the header are trimmed before it is compared.
  Load("  Multi-Media Control Map File \r\n\r\n" + Section("000", "Player A", "a") + "- END -\r\n");
  EXPECT_EQ(table[0].map.programId, 0);
  EXPECT_TRUE(warnings.empty());
}

TEST_F(MapFileTest, AWrongHeaderWarnsOncePerProgramAndChangesNothing) {
  table[0].name = "Player A";
  EXPECT_EQ(Load("Map File\r\n\r\n" + Section("000", "Player A", "a") + "- END -\r\n"), 0);
  EXPECT_EQ(warnings, std::vector<std::string>(3, "Control Map file Not Found"));
  EXPECT_EQ(problems, std::vector<std::string>{
                          paths.mapFile + " line 1: expected \"Multi-Media Control Map File\""});
  EXPECT_EQ(table[0].map.programId, -1);
}

TEST_F(MapFileTest, ReadsAMapEditedByHand) {
  table[0].name = "Player A";
  table[1].name = "Player B";
  const std::string written =
      MapText(Section("000", "Player A", "a") + Section("001", "Player B", "b"));
  // The three edits are: LF only; line ends alternating between LF and CRLF; and trailing blanks
  // with no end after "- END -".
  const std::string edited[] = {
      WithLineEnds(written, [](std::size_t) { return "\n"; }),
      WithLineEnds(written, [](std::size_t line) { return line % 2 ? "\n" : "\r\n"; }),
      // Blanks at the ends of lines, and no line end after "- END -".
      WithLineEnds(written, [](std::size_t) { return "  \n"; }) + "- END -",
  };
  for (const auto& text : edited) {
    // Resetting to the defaults stops one round's results from passing the next round's checks.
    table[0].map = table[1].map = MapEntry::Defaults(5);
    EXPECT_EQ(Load(text), 3) << text;
    EXPECT_EQ(table[0].map.appClass, "a");
    EXPECT_EQ(table[1].map.programId, 1);
    EXPECT_EQ(table[1].map.actionCodes[4], "00000027");
  }
  EXPECT_TRUE(warnings.empty());
}

TEST_F(MapFileTest, AFileThatCannotBeReadIsRefusedWithItsReasonAndChangesNothing) {
  table[0].name = "Player A";
  table[0].map.appClass = "kept";
  struct Case {
    const char* what;
    std::function<void()> put;
    std::string reason;
  };
  const Case cases[] = {
      {"missing", [&] { files.Remove(paths.mapFile); },
       "cannot open " + paths.mapFile + ": No such file or directory"},
      {"a FIFO", [&] { files.PutSpecialFile(paths.mapFile); },
       paths.mapFile + " is not a regular file"},
      {"a directory", [&] { files.PutDirectory(paths.mapFile); },
       paths.mapFile + " is not a regular file"},
      {"without permission", [&] { files.PutUnopenable(paths.mapFile, "Permission denied"); },
       "cannot open " + paths.mapFile + ": Permission denied"},
      {"too large",
       [&] {
         // Appending kMapFileSizeLimit carriage returns pushes the file past the limit whatever
         // the map's own length.
         files.PutFile(paths.mapFile, MapText(Section("000", "Player A", "a")) +
                                          std::string(kMapFileSizeLimit, '\r'));
       },
       paths.mapFile + " is larger than 16777216 bytes"},
  };
  for (const auto& c : cases) {
    c.put();
    auto loaded = LoadMapFile(files, paths, table, 5, warn, tell);
    // A refused file comes back as an error carrying its reason. Nothing goes through warn, and
    // the table is not changed.
    ASSERT_FALSE(loaded) << c.what;
    EXPECT_EQ(loaded.error().message, c.reason);
    EXPECT_EQ(table[0].map.appClass, "kept");
  }
  EXPECT_TRUE(warnings.empty());
}

TEST_F(MapFileTest, ProgramsWithOneNameGetTheSameEntry) {
  table[0].name = "Player A";
  // Both names trim to "Player A", so both programs receive the same loaded entry.
  table[1].name = " Player A ";
  Load(MapText(Section("000", "Player A", "a")));
  EXPECT_EQ(table[1].map, table[0].map);
  EXPECT_EQ(table[1].map.appClass, "a");
}

// "App_Name = " inside a section's own lines is not searched again for that section's name, but
// it is for the other names, as when each name is looked up alone.
TEST(MapEntries, EachNameIsSearchedAsIfAlone) {
  const std::string text =
      "Multi-Media Control Map File\r\n\r\n"
      "000App_Name = A\r\nApp_Class = a App_Name = B\r\nApp_File = a\r\n"
      "Play_ACTION = 1 App_Name = A\r\n\r\n"
      "001App_Name = B\r\nApp_Class = b\r\nApp_File = b\r\nPlay_ACTION = 2\r\n\r\n- END -\r\n";
  const ShowWarningFn ignore = [](std::string_view) {};
  const std::string_view names[] = {"A", "B", "C"};
  // LoadMapEntries returns one optional per name, with 1 action each. An empty optional marks a
  // failed read.
  auto together = LoadMapEntries(text, names, 1, ignore, ignore);
  ASSERT_EQ(together.size(), 3u);
  ASSERT_TRUE(together[0]);
  // The search takes everything after the first "App_Name = " on the class line, so A's class
  // keeps the text that follows it.
  EXPECT_EQ(together[0]->appClass, "a App_Name = B");
  EXPECT_EQ(together[0]->actionCodes[0], "1 App_Name = A");
  // B's search meets "App_Name = B" first on A's class line, where no section can be read.
  EXPECT_FALSE(together[1]);
  // A name with no section gets the defaults for one action.
  EXPECT_EQ(together[2], MapEntry::Defaults(1));
  for (std::size_t i = 0; i < std::size(names); ++i) {
    // Loading each name alone through a one-element subspan must give the same result as loading
    // them together.
    EXPECT_EQ(LoadMapEntries(text, std::span(names).subspan(i, 1), 1, ignore, ignore)[0],
              together[i])
        << names[i];
  }
}

}  // namespace
}  // namespace sv
