// The Device Setup window as a Win32 window on Wine's window system, driven with the messages a
// user's mouse and keyboard send; the platform under it is the simulated one.
#include <gtest/gtest.h>
#include <windows.h>
// The common dialogs' declarations need windows.h's before them.
#include <commdlg.h>
#include <dlgs.h>

#include <cmath>
#include <memory>

#include "SetupFixture.h"
#include "SetupResources.h"
#include "Win32DeviceSetupWindow.h"
#include "Win32MapEditorWindow.h"
#include "WindowDriving.h"

namespace sv::testing {
namespace {

using Steps = std::deque<std::function<void()>>;
using W = Win32DeviceSetupWindow;

// The simulated platform holds a three-player map and a programs directory before
// LocateProgramFiles runs, so the services pick up that directory. This is what turns players into
// paths such as C:/Program Files/player-b.
class Win32DeviceSetupWindowTest : public ::testing::Test {
 protected:
  Win32DeviceSetupWindowTest() {
    sim.files.PutFile(paths.mapFile, kThreePlayers);
    sim.files.programsDirectory = "C:/Program Files";
    services.LocateProgramFiles();
  }

  // Loads and shows the window, runs `steps` from its message loop, and returns once it has
  // closed: the last step must close it.
  void Run(Steps steps) {
    std::unique_ptr<InputScript> script;
    // The script starts only once the window is shown, so its steps run from the window's own
    // message loop. It is reset after Run returns, and its destructor then fails the test if any
    // step went unrun.
    window.onShown = [&](HWND handle) {
      shown = handle;
      script = std::make_unique<InputScript>(std::move(steps));
    };
    // If the window fails to run, the texts of the simulated messages are printed to show why.
    ASSERT_TRUE(window.Run()) << ::testing::PrintToString(sim.messages.texts());
    script.reset();
  }
  HWND Item(int id) const { return GetDlgItem(shown, id); }
  // Clicks `button`, which must close the window; a window left open is closed to end the test.
  void ClickToClose(int button) {
    Click(Item(button));
    // Click sends synchronously, so by the time it returns the window has handled it and closed if
    // it was going to. A window still shown is ended so Run can return.
    if (window.dialog().Shown()) {
      ADD_FAILURE() << "the window stayed open";
      window.dialog().End();
    }
  }
  std::optional<std::string> Device() const { return sim.files.Content(paths.deviceFile); }
  int KnobLeft() const { return ClientRect(Item(W::kKnob)).left; }

  SimPlatform sim;
  ConfigPaths paths = ConfigPaths::In("C:/Sonavista/config");
  FakeMessageView messages;
  SetupServices services{sim.platform, messages, paths, [](std::string_view) {}};
  // The window calls through this member rather than a copy, so a test can replace it after
  // construction. By default, opening the editor fails the test.
  std::function<void(HWND)> showEditor = [](HWND) { ADD_FAILURE() << "the map editor opened"; };
  HICON programIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(SV_ICON_SETUP));
  Win32DeviceSetupWindow window{services, programIcon, [this](HWND owner) { showEditor(owner); }};
  HWND shown = nullptr;
};

// Reads every entry of a combo box in order, as UTF-8.
std::vector<std::string> Items(HWND list) {
  std::vector<std::string> items;
  const auto count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.push_back(Utf8FromWide(text));
  }
  return items;
}

TEST_F(Win32DeviceSetupWindowTest, TheWindowAsDesignedClosesOnlyOnceDeviceTxtIsWritten) {
  Run({[&] {
         EXPECT_EQ(Text(shown), DeviceSetupTitle(BuiltSetupVersion()));
         RECT client;
         GetClientRect(shown, &client);
         EXPECT_EQ((Size{client.right, client.bottom}), (Size{515, 532}));
         const LONG style = GetWindowLongW(shown, GWL_STYLE);
         EXPECT_TRUE(style & WS_MINIMIZEBOX);
         EXPECT_TRUE(style & WS_SYSMENU);
         EXPECT_FALSE(style & WS_MAXIMIZEBOX);
         EXPECT_FALSE(style & WS_THICKFRAME);
         ASSERT_NE(programIcon, nullptr) << "no icon in the resources";
         EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(shown, WM_GETICON, ICON_BIG, 0)),
                   programIcon);
         // The frame stands in the centre of the simulated 1280 x 1024 screen.
         RECT frame;
         GetWindowRect(shown, &frame);
         // A centred frame's left edge is (1280 − width) / 2 with integer division. For example, a
         // frame 531 wide gives 374.
         EXPECT_EQ(frame.left, (1280 - (frame.right - frame.left)) / 2);
         EXPECT_EQ(frame.top, (1024 - (frame.bottom - frame.top)) / 2);
         // The tops of each slot's list, path, Browse button and face, for slots 1 to 3, going
         // down the window.
         const std::array<int, 3> listTop = {34, 141, 252}, pathTop = {94, 202, 311},
                                  browseTop = {62, 171, 280}, faceTop = {31, 140, 249};
         for (int slot = 0; slot < 3; ++slot) {
           SCOPED_TRACE(slot);
           const auto i = std::size_t(slot);
           const Rect list = ClientRect(Item(W::kCboAppList + slot));
           EXPECT_EQ((Point{list.left, list.top}), (Point{128, listTop[i]}));
           EXPECT_EQ(list.width, 254);
           EXPECT_EQ(list.height, 21);
           EXPECT_EQ(ClientRect(Item(W::kLabel1 + slot)), (Rect{24, pathTop[i], 358, 21}));
           EXPECT_EQ(ClientRect(Item(W::kCmdBrowse + slot)), (Rect{317, browseTop[i], 65, 25}));
           EXPECT_EQ(ClientRect(Item(W::kCmdApp + slot)), (Rect{398, faceTop[i], 88, 54}));
           EXPECT_EQ(Items(Item(W::kCboAppList + slot)),
                     (std::vector<std::string>{"None", "Player A", "Player B", "Player C"}));
           EXPECT_EQ(SendMessageW(Item(W::kCboAppList + slot), CB_GETCURSEL, 0, 0), 0);
           EXPECT_EQ(Text(Item(W::kLabel1 + slot)), "No application");
           EXPECT_EQ(Text(Item(W::kCmdApp + slot)), "Application " + std::to_string(slot + 1));
           EXPECT_EQ(Text(Item(W::kCmdBrowse + slot)), "Browse");
           for (int caption = 0; caption < 2; ++caption) {
             // Captions come three per slot starting at kCaptions. The first two only need to fit
             // on one line; the third has fixed text.
             HWND label = Item(W::kCaptions + 3 * slot + caption);
             EXPECT_TRUE(TextFitsWidth(label)) << Text(label);
           }
           EXPECT_EQ(Text(Item(W::kCaptions + 3 * slot + 2)), "Press icon to launch program");
         }
         EXPECT_EQ(ClientRect(Item(W::kTrack)), (Rect{74, 398, 109, 34}));
         EXPECT_EQ(ClientRect(Item(W::kKnob)), (Rect{118, 400, 11, 21}));
         EXPECT_EQ(ClientRect(Item(W::kCmdEdit)), (Rect{346, 402, 78, 25}));
         EXPECT_EQ(ClientRect(Item(W::kCmdOk)), (Rect{298, 486, 78, 25}));
         EXPECT_EQ(ClientRect(Item(W::kCmdCancel)), (Rect{392, 486, 78, 25}));
         // Without device.txt neither the system's close nor Cancel closes it.
         PostMessageW(shown, WM_CLOSE, 0, 0);
         PostClick(Item(W::kCmdCancel));
       },
       [&] {
         EXPECT_TRUE(IsWindowVisible(shown));
         EXPECT_EQ(sim.messages.texts(),
                   (std::vector<std::string>(2, "Error !!!  Device Setup Not Save     ")));
         EXPECT_FALSE(Device().has_value());
         // OK writes device.txt and closes the window, after which the file exists.
         ClickToClose(W::kCmdOk);
       }});
  EXPECT_FALSE(IsWindowVisible(shown));
  EXPECT_TRUE(Device().has_value());
}

TEST_F(Win32DeviceSetupWindowTest, ChoosingTypingAndSlidingEndUpInDeviceTxt) {
  HWND knob = nullptr;
  Run({[&] {
         // Slot 2 from the keyboard: Player A, then Player B.
         HWND list = Item(W::kCboAppList + 1);
         SetFocus(list);
         // Each posted down arrow moves the selection one entry, from None to Player A to Player
         // B. The next step runs only after both are handled.
         PostKey(list, VK_DOWN);
         PostKey(list, VK_DOWN);
       },
       [&] {
         // Choosing a player fills the slot's path from the programs directory and puts the
         // player's name on the face.
         EXPECT_EQ(Text(Item(W::kLabel1 + 1)), "C:/Program Files/player-b");
         EXPECT_EQ(Text(Item(W::kCmdApp + 1)), "Player B");
         HWND path = Item(W::kLabel1 + 1);
         SetFocus(path);
         // Selecting all first makes the typed characters replace the path instead of adding to
         // it.
         SendMessageW(path, EM_SETSEL, 0, -1);
         for (wchar_t c : std::wstring(L"C:\\Players\\Player B.exe"))
           PostMessageW(path, WM_CHAR, c, 1);
       },
       [&] {
         // The knob dragged three steps right, then one track click to the left of it.
         knob = Item(W::kKnob);
         // Each press and move gets its own step, so each is handled before the next is posted.
         PostMouse(knob, WM_LBUTTONDOWN, {5, 10}, MK_LBUTTON);
       },
       [&] {
         // The press on the knob captures the mouse to it.
         EXPECT_EQ(GetCapture(), knob);
         // Each move 15 pixels right of the press point steps the knob one speed unit of 10.5
         // pixels. The knob moves under the pointer, so repeating the same client position steps
         // again.
         PostMouse(knob, WM_MOUSEMOVE, {20, 10}, MK_LBUTTON);
       },
       [&] {
         PostMouse(knob, WM_MOUSEMOVE, {20, 10}, MK_LBUTTON);
       },
       [&] {
         // A move with another button held as well does not drag.
         PostMouse(knob, WM_MOUSEMOVE, {20, 10}, MK_LBUTTON | MK_RBUTTON);
       },
       [&] {
         PostMouse(knob, WM_MOUSEMOVE, {20, 10}, MK_LBUTTON);
       },
       [&] {
         PostMouse(knob, WM_LBUTTONUP, {5, 10}, 0);
       },
       [&] {
         EXPECT_NE(GetCapture(), knob);
         // Three steps from 118 give 118 + 3 × 10.5 = 149.5, shown at 150, and the speed rises
         // from 5 to 8.
         EXPECT_EQ(KnobLeft(), 150);  // 149.5 shown on a whole pixel
         EXPECT_EQ(window.presenter().mouseSpeed(), 8);
         // A click on the track left of the knob steps it once towards the click, not all the way.
         PostMouse(Item(W::kTrack), WM_LBUTTONDOWN, {10, 20}, MK_LBUTTON);
         PostMouse(Item(W::kTrack), WM_LBUTTONUP, {10, 20}, 0);
       },
       [&] {
         // One step back gives 149.5 − 10.5 = 139, and the speed falls to 7.
         EXPECT_EQ(KnobLeft(), 139);
         EXPECT_EQ(window.presenter().mouseSpeed(), 7);
         ClickToClose(W::kCmdOk);
       }});
  // The file holds the final speed and slot 2's typed path with its backslashes. The untouched
  // slots stay None with no application.
  EXPECT_EQ(Device(),
            DeviceFile("CTRL MOUSE_MOVEMENT = 7", {{"None", "No application"},
                                                   {"Player B", "C:\\Players\\Player B.exe"},
                                                   {"None", "No application"}}));
}

TEST_F(Win32DeviceSetupWindowTest, ADragEndsWhenAnotherWindowTakesTheMouse) {
  HWND knob = nullptr;
  Run({[&] {
         knob = Item(W::kKnob);
         PostMouse(knob, WM_LBUTTONDOWN, {5, 10}, MK_LBUTTON);
         PostMouse(knob, WM_MOUSEMOVE, {20, 10}, MK_LBUTTON);
       },
       [&] {
         // A press followed by one move has started a drag.
         ASSERT_TRUE(window.presenter().dragging());
         // Another window of the thread takes the mouse, as a message box coming up would.
         SetCapture(shown);
       },
       [&] {
         EXPECT_FALSE(window.presenter().dragging());
         EXPECT_FALSE(window.presenter().form().knobPressed);
         ReleaseCapture();
         // Moves without the press drag nothing.
         PostMouse(knob, WM_MOUSEMOVE, {20, 10}, MK_LBUTTON);
       },
       [&] {
         // Only the one move before capture was lost counts: 118 + 10.5 = 128.5, shown at 129, at
         // speed 6.
         EXPECT_EQ(KnobLeft(), 129);  // the one step before the mouse was taken
         EXPECT_EQ(window.presenter().mouseSpeed(), 6);
         ClickToClose(W::kCmdOk);
       }});
}

TEST_F(Win32DeviceSetupWindowTest, APathLongerThanTheSystemsLimitIsShownAndKeptWhole) {
  std::string longPath = "C:/Players";
  while (longPath.size() < 2000) longPath += "/a very long folder name";
  longPath += "/player.exe";
  sim.files.PutFile(paths.deviceFile,
                    DeviceFile("CTRL MOUSE_MOVEMENT = 5", {{"Player A", longPath}}));
  Run({[&] {
         HWND path = Item(W::kLabel1);
         EXPECT_EQ(GetWindowTextLengthW(path), static_cast<int>(longPath.size()));
         SetFocus(path);
         // The caret is put at the end, so the typed 2 is appended to the long path.
         SendMessageW(path, EM_SETSEL, longPath.size(), longPath.size());
         PostMessageW(path, WM_CHAR, L'2', 1);
       },
       [&] { ClickToClose(W::kCmdOk); }});
  // The slots the file left out stay empty.
  EXPECT_EQ(Device(), DeviceFile("CTRL MOUSE_MOVEMENT = 5",
                                 {{"Player A", longPath + "2"}, {"", ""}, {"", ""}}));
}

TEST_F(Win32DeviceSetupWindowTest, TrackClicksStepTheKnobTowardsThem) {
  struct Case {
    UINT press;
    int x;  // in the track
    int knobLeft;
    int speed;
  };
  // The knob starts at speed 5, its left edge at 118: 44 in the track.
  const Case cases[] = {
      {WM_LBUTTONDOWN, 100, 129, 6},                                // right of the knob: 128.5
      {WM_LBUTTONDOWN, 100, 139, 7}, {WM_RBUTTONDOWN, 2, 139, 7},   // only the left button steps
      {WM_MBUTTONDOWN, 2, 139, 7},   {WM_LBUTTONDOWN, 68, 139, 7},  // on the knob's own columns
      {WM_LBUTTONDOWN, 2, 129, 6},   {WM_LBUTTONDOWN, 2, 118, 5},  {WM_LBUTTONDOWN, 2, 108, 4},
  };
  Steps steps;
  for (const Case& c : cases) {
    // Each step captures c by reference into the local cases array, which outlives Run because the
    // whole test body waits for it.
    steps.push_back([&] { PostMouse(Item(W::kTrack), c.press, {c.x, 20}, 0); });
    steps.push_back([&] {
      // The track holds the mouse until the button comes up, wherever the pointer goes.
      EXPECT_EQ(GetCapture(), Item(W::kTrack));
      // Any of the three buttons gives the track the capture, but only a left press marks the knob
      // pressed.
      EXPECT_EQ(window.presenter().form().knobPressed, c.press == WM_LBUTTONDOWN);
      // Adding 1 gives the matching button-up message for each of the left, right and middle
      // presses.
      PostMouse(Item(W::kTrack), c.press + 1, {c.x, 20}, 0);
    });
    steps.push_back([&] {
      SCOPED_TRACE(c.x);
      EXPECT_EQ(KnobLeft(), c.knobLeft);
      EXPECT_EQ(window.presenter().mouseSpeed(), c.speed);
      EXPECT_FALSE(window.presenter().form().knobPressed);
    });
  }
  steps.push_back([&] { ClickToClose(W::kCmdOk); });
  Run(std::move(steps));
  // The last two left clicks at x 2 step the speed down from 5 to 4, which the saved file must
  // show.
  EXPECT_NE(Device()->find("CTRL MOUSE_MOVEMENT = 4\r\n"), std::string::npos) << *Device();
}

TEST_F(Win32DeviceSetupWindowTest, OpenShowsTheMapEditorModallyOverTheDisabledWindow) {
  SlotTable slotTable{};
  HWND editor = nullptr;
  std::string title;
  RECT editorFrame{}, ownerFrame{};
  bool ownerEnabled = true;
  // showEditor runs the editor modally while the Edit click is handled. onShown records the
  // editor's title, frames and owner state, then posts WM_CLOSE so Load returns.
  showEditor = [&](HWND owner) {
    Win32MapEditorWindow mapEditor(services, slotTable, owner);
    mapEditor.onShown = [&](HWND handle) {
      editor = handle;
      title = Text(handle);
      GetWindowRect(handle, &editorFrame);
      GetWindowRect(owner, &ownerFrame);
      ownerEnabled = IsWindowEnabled(owner);
      // Its close box closes it.
      PostMessageW(handle, WM_CLOSE, 0, 0);
    };
    mapEditor.Load();
  };
  // The click is posted so the editor's modal loop runs from the message loop rather than inside
  // this step.
  Run({[&] { PostClick(Item(W::kCmdEdit)); },
       [&] {
         EXPECT_EQ(title, "Sonavista - Editor");
         // In the centre of the Device Setup window.
         EXPECT_NEAR(editorFrame.left + editorFrame.right, ownerFrame.left + ownerFrame.right, 1);
         EXPECT_NEAR(editorFrame.top + editorFrame.bottom, ownerFrame.top + ownerFrame.bottom, 1);
         // The owner was disabled while the editor stood, and it must be enabled again after the
         // editor closes.
         EXPECT_FALSE(ownerEnabled);
         EXPECT_TRUE(IsWindowEnabled(shown));
         EXPECT_FALSE(IsWindow(editor));
         ClickToClose(W::kCmdOk);
       }});
}

// The open file dialog the thread shows, once it stands on the screen.
HWND OpenFileDialog() {
  HWND found = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM result) {
        wchar_t name[16] = {};
        GetClassNameW(window, name, 16);
        // The first visible #32770 window on the thread is taken, and returning FALSE stops the
        // enumeration.
        if (std::wstring_view(name) != L"#32770" || !IsWindowVisible(window)) return TRUE;
        *reinterpret_cast<HWND*>(result) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST_F(Win32DeviceSetupWindowTest, BrowseOffersExecutablesFirstFromTheProgramsDirectory) {
  wchar_t temporary[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temporary);
  const std::wstring directory =
      std::wstring(temporary) + L"sonavista-browse-" + std::to_wstring(GetCurrentProcessId());
  // CreateDirectoryW fails if the directory already exists.
  ASSERT_TRUE(CreateDirectoryW(directory.c_str(), nullptr));
  const std::wstring player = directory + L"\\Player.exe";
  // CREATE_NEW makes an empty file whose handle is closed at once; only its presence matters.
  CloseHandle(CreateFileW(player.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  sim.files.programsDirectory = Utf8FromWide(directory);
  // The services are located again so they see the new programs directory.
  services.LocateProgramFiles();
  std::string firstFilter, directoryShown;
  Steps steps = {
      [&] { PostClick(Item(W::kCmdBrowse + 2)); },
      [&] {
        HWND dialog = OpenFileDialog();
        ASSERT_NE(dialog, nullptr) << "no file dialog";
        EXPECT_EQ(GetWindow(dialog, GW_OWNER), shown);
        HWND filters = GetDlgItem(dialog, cmb1);
        wchar_t text[256] = {};
        SendMessageW(filters, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
        firstFilter = Utf8FromWide(text);
        EXPECT_EQ(SendMessageW(filters, CB_GETCURSEL, 0, 0), 0);
        const auto length =
            SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH, reinterpret_cast<LPARAM>(text));
        // The folder path is kept only when a positive length comes back. A failed query leaves it
        // empty, and the later check then fails.
        if (length > 0) directoryShown = Utf8FromWide(text);
        // The name is set in both the edit and the combo file-name controls, so whichever one this
        // dialog shows holds it.
        SendMessageW(dialog, CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(L"Player.exe"));
        SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(L"Player.exe"));
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      },
      [&] {
        EXPECT_EQ(OpenFileDialog(), nullptr);
        EXPECT_EQ(Text(Item(W::kLabel1 + 2)), Utf8FromWide(player));
        EXPECT_EQ(window.presenter().slotPath(2), Utf8FromWide(player));
        ClickToClose(W::kCmdOk);
      },
  };
  Run(std::move(steps));
  // Cleanup runs before the comparisons, which only use values captured during the steps.
  DeleteFileW(player.c_str());
  RemoveDirectoryW(directory.c_str());
  EXPECT_EQ(firstFilter, "Executable files (*.exe;*.com;*.bat;*.cmd)");
  EXPECT_EQ(directoryShown, Utf8FromWide(directory));
}

TEST_F(Win32DeviceSetupWindowTest, AFaceClickStartsItsProgramOrSaysWhyNot) {
  sim.files.PutFile("C:/Program Files/player-a", "");
  Run({[&] {
         // Slot 1 on Player A, whose file is there; slot 2 on Player B, whose file is not.
         PostKey(Item(W::kCboAppList), VK_DOWN);
         PostKey(Item(W::kCboAppList + 1), VK_DOWN);
         PostKey(Item(W::kCboAppList + 1), VK_DOWN);
       },
       [&] {
         Click(Item(W::kCmdApp));
         Click(Item(W::kCmdApp + 1));
         ClickToClose(W::kCmdOk);
       }});
  // Only Player A's program exists, so only it is started. Player B's missing file shows exactly
  // one message instead.
  EXPECT_EQ(sim.processes.starts, std::vector<std::string>{"C:/Program Files/player-a"});
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "Program not executable\nC:/Program Files/player-b: no such file");
}

TEST_F(Win32DeviceSetupWindowTest, TheIconFaceShowsTheProgramsIcon) {
  sim.files.PutFile("C:/Players/player-a.exe", "");
  sim.desktop.programIcons["C:/Players/player-a.exe"] =
      IconImage{32, 32, std::vector<std::uint32_t>(32 * 32, 0xFF2060A0)};
  sim.files.PutFile(paths.deviceFile, DeviceFile("CTRL MOUSE_MOVEMENT = 5",
                                                 {{"Player A", "C:/Players/player-a.exe"}}));
  COLORREF centre = 0;
  Run({[&] {
    HWND face = Item(W::kCmdApp);
    UpdateWindow(face);
    HDC device = GetDC(face);
    // 44, 27 is the middle of the 88 × 54 face.
    centre = GetPixel(device, 44, 27);
    ReleaseDC(face, device);
    // Cancel closes the window here because device.txt already exists.
    ClickToClose(W::kCmdCancel);
  }});
  EXPECT_EQ(centre, RGB(0x20, 0x60, 0xA0));
}

}  // namespace
}  // namespace sv::testing
