/*
 * Drives MapEditorPresenter through MapEditorBench, whose fake view runs `whileEditing` when the
 * key editor opens. A change follows a fixed order: App_List_Click picks a program,
 * ListView1_Click picks a row, and cmd_mod_MouseDown opens the key editor. Inside that editor,
 * SaveMapFile updates the in-memory buffer and slot table, and ShowCaptureInRow sets the row's
 * text. Only Cmd_OK_Click writes the buffer to the simulated file. Byte offsets show that nothing
 * but the changed codes differs, and further tests cover failed writes and unreadable files.
 */
#include "MapEditorFixture.h"

namespace sv::testing {
namespace {

class MapEditorTest : public ::testing::Test, public MapEditorBench {};

// Lists offsets where the two texts differ over their common length; an in-place code change keeps
// lengths equal, so that covers the whole file.
std::vector<std::size_t> DifferingBytes(const std::string& before, const std::string& after) {
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i) {
    if (before[i] != after[i]) at.push_back(i);
  }
  return at;
}

// The offset of `button`'s code in the section of program `id`.
std::size_t CodeAt(const std::string& map, const std::string& id, const std::string& button) {
  const std::size_t section = map.find(id + "App_Name = ");
  // 10 is the length of "_ACTION = ", so Stop's code starts 14 bytes after its key's first letter;
  // searching from the section keeps other programs' lines out.
  return map.find(button + "_ACTION = ", section) + button.size() + 10;
}

TEST_F(MapEditorTest, LoadsTheProgramsAndShowsTheFirstOnesButtons) {
  LoadEditorOrFail();
  const MapEditorForm& form = editor.form();
  EXPECT_EQ(form.title, "Sonavista - Editor");
  EXPECT_EQ(form.programs, (std::vector<std::string>{"Player A", "Player B", "Player C"}));
  EXPECT_EQ(form.selectedProgram, 0);
  EXPECT_EQ(form.selectedRow, -1);
  // The Parameters column shows each code rendered as key text, not the eight hex digits in the
  // file.
  EXPECT_EQ(form.rows, (std::vector<ButtonRowForm>{{"Play", "SPACEBAR"},
                                                   {"Stop", "CTRL- P"},
                                                   {"Mute", "M"},
                                                   {"Back", "LEFT ARROW"},
                                                   {"Fwd", "RIGHT ARROW"}}));
  EXPECT_EQ(editor.buffer(), kThreePlayers);
}

TEST_F(MapEditorTest, UpAndDownMoveTheSelectionWithinTheList) {
  LoadEditorOrFail();
  editor.ListView1_Click(2);
  editor.App_List_Step(+1);
  EXPECT_EQ(editor.form().selectedProgram, 1);
  EXPECT_EQ(editor.form().selectedRow, -1);
  editor.App_List_Step(+1);
  // A third step from the last program stays on it: steps stop at the list's ends.
  editor.App_List_Step(+1);
  EXPECT_EQ(editor.form().selectedProgram, 2);
  editor.App_List_Step(-1);
  EXPECT_EQ(editor.form().selectedProgram, 1);
  EXPECT_EQ(editor.form().rows.size(), 5u);
}

TEST_F(MapEditorTest, SavingWithoutChangesWritesTheFileByteForByte) {
  // Hand-edited text: LF, lone CR and CRLF endings, trailing spaces, a whitespace-only line and no
  // final newline, all of which must survive an unchanged save.
  const std::string handEdited =
      "Multi-Media Control Map File\n\n000App_Name = Player A  \nApp_Class = x\rApp_File = y\n"
      "Play_ACTION = 00000020\r\nStop_ACTION = 0000001B\nMute_ACTION = 0000004d\n"
      "Back_ACTION = 00000025\nFwd_ACTION = 00000027\n \n- END -";
  sim.files.PutFile(paths.mapFile, handEdited);
  LoadEditorOrFail();
  ASSERT_EQ(editor.form().rows.size(), 5u);
  EXPECT_EQ(editor.form().rows[1], (ButtonRowForm{"Stop", "ESC"}));
  editor.Cmd_OK_Click();
  EXPECT_TRUE(editorView.unloaded);
  EXPECT_EQ(Map(), handEdited);
}

TEST_F(MapEditorTest, OneChangeRewritesExactlyTheEightBytesOfThatCode) {
  LoadEditorOrFail();
  Change(2, 1, "00001141", "CTRL- A");
  EXPECT_EQ(editor.form().rows[1].parameters, "CTRL- A");
  EXPECT_EQ(editor.form().selectedRow, -1);
  EXPECT_FALSE(editor.form().modifyPressed);
  // Bytes 8 to 15 of a slot hold the second button's code, Stop; slot 1's Stop code keeps the
  // value from the file.
  EXPECT_EQ(std::string(slotTable[2].data() + 8, 8), "00001141");
  EXPECT_EQ(std::string(slotTable[1].data() + 8, 8), "00001150");
  EXPECT_EQ(Map(), kThreePlayers);  // nothing on disk before Save
  editor.Cmd_OK_Click();
  std::string expected = kThreePlayers;
  expected.replace(CodeAt(kThreePlayers, "002", "Stop"), 8, "00001141");
  EXPECT_EQ(Map(), expected);
}

TEST_F(MapEditorTest, TheRowShowsTheCaptureTextUntilTheProgramIsSelectedAgain) {
  LoadEditorOrFail();
  editor.ListView1_Click(0);
  editorView.whileEditing = [this] {
    editor.SaveMapFile("00101141");
    editor.ShowCaptureInRow("CTRL- SHIFT- A");
    EXPECT_EQ(editor.form().rows[0].parameters, "CTRL- SHIFT- A");
  };
  editor.cmd_mod_MouseDown();
  ASSERT_EQ(editorView.opened.size(), 1u);
  EXPECT_EQ(editorView.opened[0].program, "Player A");
  EXPECT_EQ(editorView.opened[0].button, "Play");
  EXPECT_EQ(editorView.opened[0].parameters, "SPACEBAR");
  editor.App_List_Click(0);
  // Reselecting the program rebuilds its rows from the stored code, so the row now shows the
  // presenter's own rendering instead of the captured text.
  EXPECT_EQ(editor.form().rows[0].parameters, "CTRL-SHIFT- A");
}

TEST_F(MapEditorTest, TheLastOfTwoChangesToOneButtonWinsAndChangesToTwoProgramsBothLand) {
  LoadEditorOrFail();
  Change(0, 4, "00000041");
  Change(0, 4, "0000007a");
  Change(1, 0, "00001273");
  editor.Cmd_OK_Click();
  const std::size_t fwd = CodeAt(kThreePlayers, "000", "Fwd");
  const std::size_t play = CodeAt(kThreePlayers, "001", "Play");
  // Every differing byte must lie in Player A's Fwd code or Player B's Play code.
  for (std::size_t at : DifferingBytes(kThreePlayers, Map())) {
    EXPECT_TRUE((at >= fwd && at < fwd + 8) || (at >= play && at < play + 8)) << at;
  }
  EXPECT_EQ(Map().substr(fwd, 8), "0000007a");
  EXPECT_EQ(Map().substr(play, 8), "00001273");
}

TEST_F(MapEditorTest, CancelLeavesTheFileAndReopeningShowsItsCodes) {
  LoadEditorOrFail();
  Change(0, 0, "00000041");
  editor.Cmd_Cancel_Click();
  EXPECT_TRUE(editorView.unloaded);
  EXPECT_EQ(Map(), kThreePlayers);

  // The copy holds the slot the cancelled change updated; the reopened editor still shows
  // SPACEBAR, so loading refills slots from the file.
  SlotTable reopenedSlots = slotTable;
  MapEditorPresenter reopened(services, editorView, reopenedSlots);
  ASSERT_TRUE(reopened.Form_Load());
  EXPECT_EQ(reopened.form().rows[0].parameters, "SPACEBAR");
}

TEST_F(MapEditorTest, ChangesLandInTheirOwnLineWhereNamesArePrefixesOrEndingsOfOthers) {
  const std::string map = MapFile(
      MapSection("000", "Player Plus", "a") +
      "001App_Name = Player\r\nApp_Class = p\r\nApp_File = p\r\nFullStop_ACTION = 00000011\r\n"
      "Stop_ACTION = 00000022\r\nMute_ACTION = 00000033\r\nBack_ACTION = 00000044\r\n"
      "Fwd_ACTION = 00000055\r\n\r\n");
  sim.files.PutFile(paths.mapFile, map);
  LoadEditorOrFail();
  Change(1, 1, "00000041");  // Player's Stop
  editor.Cmd_OK_Click();
  // +15 skips the leading LF and "Stop_ACTION = ". The old and new codes share six leading zeros,
  // so only the last two bytes may differ.
  const std::size_t stop = map.find("\nStop_ACTION = 00000022") + 15;
  std::vector<std::size_t> expected;
  for (std::size_t i = stop + 6; i < stop + 8; ++i) expected.push_back(i);
  EXPECT_EQ(DifferingBytes(map, Map()), expected);
  EXPECT_EQ(Map().substr(stop, 8), "00000041");
}

TEST_F(MapEditorTest, AFailedSaveSaysWhyAndKeepsTheWindowTheBufferAndTheOldFile) {
  LoadEditorOrFail();
  Change(0, 0, "00000041");
  const std::string changed = editor.buffer();
  // Only the next write fails, so the second Save below succeeds with the same buffer.
  sim.files.FailNextWrite("No space left on device");
  editor.Cmd_OK_Click();
  EXPECT_FALSE(editorView.unloaded);
  EXPECT_EQ(Map(), kThreePlayers);
  EXPECT_EQ(editor.buffer(), changed);
  ASSERT_EQ(sim.messages.shown().size(), 1u);
  // The message names the map file's path and the system's reason.
  EXPECT_NE(sim.messages.shown()[0].text.find("/opt/sonavista/config/mapping.txt"),
            std::string::npos);
  EXPECT_NE(sim.messages.shown()[0].text.find("No space left on device"), std::string::npos);

  editor.Cmd_OK_Click();
  EXPECT_TRUE(editorView.unloaded);
  EXPECT_EQ(Map(), changed);
}

TEST_F(MapEditorTest, AMapFileThatCannotBeOpenedEndsTheSetupTool) {
  sim.files.PutUnopenable(paths.mapFile, "Permission denied");
  // Loading fails, ends the whole setup tool, and shows one message under the Device Setup
  // caption.
  EXPECT_FALSE(editor.Form_Load());
  EXPECT_TRUE(editorView.ended);
  ASSERT_EQ(sim.messages.shown().size(), 1u);
  EXPECT_EQ(sim.messages.shown()[0].caption, "Sonavista - Device Setup");
  EXPECT_EQ(sim.messages.shown()[0].text, "OPEN_MAP_FILE_ERROR");
}

TEST_F(MapEditorTest, AMapFileGoneBeforeApplyEndsTheSetupToolAndWritesNothing) {
  LoadEditorOrFail();
  const std::string loaded = editor.buffer();
  editor.ListView1_Click(0);
  // The file disappears between opening the key editor and applying, so the apply step finds no
  // file: the tool ends and the buffer keeps its loaded text.
  editorView.whileEditing = [this] {
    sim.files.Remove(paths.mapFile);
    editor.SaveMapFile("00000041");
  };
  editor.cmd_mod_MouseDown();
  EXPECT_TRUE(editorView.ended);
  EXPECT_EQ(editor.buffer(), loaded);
  EXPECT_EQ(sim.messages.texts(), (std::vector<std::string>{"OPEN_MAP_FILE_ERROR"}));
}

TEST_F(MapEditorTest, ModifyWithoutARowSaysSoAndADoubleClickDoesNothing) {
  LoadEditorOrFail();
  // A double-click with no row selected opens nothing and shows no message, while Modify warns.
  editor.ListView1_DblClick();
  EXPECT_TRUE(sim.messages.shown().empty());
  editor.cmd_mod_MouseDown();
  EXPECT_EQ(sim.messages.texts(),
            (std::vector<std::string>{"Please select the remote Button to modify"}));
  EXPECT_TRUE(editorView.opened.empty());
  editor.ListView1_Click(3);
  editor.ListView1_DblClick();
  ASSERT_EQ(editorView.opened.size(), 1u);
  EXPECT_EQ(editorView.opened[0].button, "Back");
}

TEST_F(MapEditorTest, AFileWithoutProgramsShowsAnEmptyList) {
  sim.files.PutFile(paths.mapFile, "Multi-Media Control Map File\r\n\r\n- END -\r\n");
  LoadEditorOrFail();
  EXPECT_TRUE(editor.form().programs.empty());
  // With no programs nothing is selected, and stepping or Modify opens no key editor.
  EXPECT_EQ(editor.form().selectedProgram, -1);
  EXPECT_TRUE(editor.form().rows.empty());
  editor.App_List_Step(+1);
  editor.cmd_mod_MouseDown();
  EXPECT_TRUE(editorView.opened.empty());
}

TEST_F(MapEditorTest, The101stProgramShowsNoCodesButItsChangeReachesTheFile) {
  std::string sections;
  for (int k = 0; k < 101; ++k) {
    char id[4];
    std::snprintf(id, sizeof id, "%03d", k);
    sections += MapSection(id, "Player " + std::to_string(k), "p");
  }
  const std::string map = MapFile(sections);
  sim.files.PutFile(paths.mapFile, map);
  LoadEditorOrFail();
  editor.App_List_Click(100);
  // Program 100 has no slot, so its rows show no parameters, yet its change is still written into
  // its section of the file.
  for (const auto& row : editor.form().rows) EXPECT_EQ(row.parameters, "");
  Change(100, 0, "00000041");
  editor.Cmd_OK_Click();
  EXPECT_EQ(Map().substr(CodeAt(map, "100", "Play"), 8), "00000041");
}

}  // namespace
}  // namespace sv::testing
