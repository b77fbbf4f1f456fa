// The real setup tool under Wine in a temporary installation, driven with the system's own mouse
// and keyboard input (SendInput) as a user drives it; each step waits for what it changes on the
// screen, and the files are compared byte for byte once the tool has ended.
#include <gtest/gtest.h>
#include <windows.h>

#include <iostream>

#include "ChildProcess.h"
#include "DesktopInput.h"
#include "Installation.h"
#include "WideText.h"
#include "Win32DeviceSetupWindow.h"
#include "Win32Files.h"
#include "Win32KeyEditorDialog.h"
#include "Win32MapEditorWindow.h"
#include "WindowTitles.h"

namespace sv::e2e {
namespace {

using Setup = Win32DeviceSetupWindow;
using Editor = Win32MapEditorWindow;
using KeyEditor = Win32KeyEditorDialog;

constexpr char kMapping[] =
    "Multi-Media Control Map File\r\n\r\n"
    "000App_Name = Test player\r\nApp_Class = svplayer\r\nApp_File = player.exe\r\n"
    "Play_ACTION = 00001150\r\nFull_ACTION = 00101146\r\nPause_ACTION = 00000020\r\n"
    "Back_ACTION = 00000025\r\nNext_ACTION = 1011124e\r\n\r\n- END -\r\n";

// A control's left edge on the screen.
LONG LeftOf(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  return rect.left;
}

class SetupWin32E2E : public ::testing::Test {
 protected:
  void SetUp() override {
    install_.PutConfigFile("mapping.txt", kMapping);
    install_.PutConfigFile("device.txt", DeviceText(5, kNoApplication));
  }

  // device.txt as the setup tool writes it: slot 1 the installation's test player, slot 2
  // `second`, slot 3 empty.
  std::string DeviceText(int speed, const std::string& second) const {
    return "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = " +
           std::to_string(speed) + "\r\n\r\nApp_Name = Test player\r\n" + install_.Directory() +
           "\\player.exe\r\n" + second + kNoApplication + "\r\n- END -\r\n";
  }
  static constexpr char kNoApplication[] = "App_Name = None\r\nNo application\r\n";

  // Starts the setup tool; its Device Setup window once shown, else null.
  HWND StartSetupTool() {
    if (!setup_.Start(install_.Executable("keyloom"), {})) return nullptr;
    const std::wstring title = WideFromUtf8(kSetupMainWindowTitle);
    HWND window = nullptr;
    WaitUntil([&] {
      window = FindWindowW(nullptr, title.c_str());
      return window != nullptr && IsWindowVisible(window) && GetForegroundWindow() == window;
    });
    return window;
  }

  void TearDown() override {
    if (HasFailure()) std::cerr << "keyloom said:\n" << setup_.Transcript();
  }

  Installation install_;
  ChildProcess setup_;
};

TEST_F(SetupWin32E2E, DeviceSetupWritesWhatWasChosenAndClickedAndKeepsEverythingElse) {
  const HWND window = StartSetupTool();
  ASSERT_NE(window, nullptr) << "no Device Setup window";
  // Slot 2's list opened with a click, the test player chosen from the keyboard: its path is
  // the map's file under the programs directory.
  const std::string defaultPath = Win32Files().ProgramsDirectory() + "/player.exe";
  ClickCentre(GetDlgItem(window, Setup::kCboAppList + 1));
  Type(VK_DOWN);
  Type(VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] {
    return TextOf(GetDlgItem(window, Setup::kLabel1 + 1)) == defaultPath;
  })) << TextOf(GetDlgItem(window, Setup::kLabel1 + 1));

  const HWND knob = GetDlgItem(window, Setup::kKnob);
  const HWND track = GetDlgItem(window, Setup::kTrack);
  ASSERT_NE(knob, nullptr);
  ASSERT_NE(track, nullptr);

  // A click on the track left of the knob steps it one left.
  const LONG knobBefore = LeftOf(knob);
  RECT trackRect{};
  GetClientRect(track, &trackRect);
  ClickAt(track, {4, trackRect.bottom / 2});
  ASSERT_TRUE(WaitUntil([&] { return LeftOf(knob) < knobBefore; })) << "the knob did not move";

  ClickCentre(GetDlgItem(window, Setup::kCmdOk));
  ASSERT_TRUE(setup_.AwaitEnd(std::chrono::seconds(10))) << "Ok did not close the setup tool";
  EXPECT_EQ(setup_.ExitCode(), 0u);
  EXPECT_EQ(install_.ReadConfigFile("device.txt"),
            DeviceText(4, "App_Name = Test player\r\n" + defaultPath + "\r\n"));
  EXPECT_EQ(install_.ReadConfigFile("mapping.txt"), kMapping);
}

// The map editor opened from Device Setup, a button's stroke captured from the held keys and
// saved: mapping.txt changes in that code's eight characters and nowhere else.
TEST_F(SetupWin32E2E, TheMapEditorsSaveChangesOnlyTheCapturedCode) {
  const HWND window = StartSetupTool();
  ASSERT_NE(window, nullptr) << "no Device Setup window";
  ClickCentre(GetDlgItem(window, Setup::kCmdEdit));
  HWND editor = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (editor = FindWindowW(nullptr, L"Sonavista - Editor")); }))
      << "the map editor did not open";
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(editor) != 0; }));
  // The first button's row of the first program, chosen by click and keyboard.
  const HWND rows = GetDlgItem(editor, Editor::kListView1);
  ClickCentre(rows);
  Type(VK_HOME);
  ClickCentre(GetDlgItem(editor, Editor::kCmdMod));
  HWND keyEditor = nullptr;
  ASSERT_TRUE(WaitUntil([&] {
    return (keyEditor = WindowWithControl(setup_.Id(), KeyEditor::kCmdDel));
  })) << "the key editor did not open";
  EXPECT_EQ(TextOf(GetDlgItem(keyEditor, KeyEditor::kLabel11)), "Play");

  // Held until the box shows them: the key editor reads the keys that are down.
  for (WORD key : {VK_CONTROL, VK_SHIFT, VK_F5}) Key(key, true);
  const HWND box = GetDlgItem(keyEditor, KeyEditor::kLabel1);
  EXPECT_TRUE(WaitUntil([&] { return TextOf(box) == "CTRL- SHIFT- F5"; })) << TextOf(box);
  for (WORD key : {VK_F5, VK_SHIFT, VK_CONTROL}) Key(key, false);
  ClickCentre(GetDlgItem(keyEditor, KeyEditor::kCmdApp));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(keyEditor); })) << "Apply left the key editor";
  EXPECT_EQ(install_.ReadConfigFile("mapping.txt"), kMapping) << "Apply wrote to the disk";

  ClickCentre(GetDlgItem(editor, Editor::kCmdOk));
  ASSERT_TRUE(WaitUntil([&] { return !IsWindow(editor); })) << "Save left the map editor open";
  ClickCentre(GetDlgItem(window, Setup::kCmdCancel));
  ASSERT_TRUE(setup_.AwaitEnd(std::chrono::seconds(10))) << "Cancel did not close the setup tool";

  std::string expected = kMapping;
  expected.replace(expected.find("Play_ACTION = ") + 14, 8, "00101174");
  EXPECT_EQ(install_.ReadConfigFile("mapping.txt"), expected);
  EXPECT_EQ(install_.ReadConfigFile("device.txt"), DeviceText(5, kNoApplication));
}

}  // namespace
}  // namespace sv::e2e
