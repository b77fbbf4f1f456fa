// The map editor and the key editor as Win32 windows on Wine's window system, driven with the
// messages a user's mouse and keyboard send; the platform under them is the simulated one.
#include <gtest/gtest.h>
#include <windows.h>
// The common controls' declarations need windows.h's before them.
#include <commctrl.h>

#include <memory>

#include "SetupFixture.h"
#include "Win32KeyEditorDialog.h"
#include "Win32MapEditorWindow.h"
#include "WindowDriving.h"

namespace sv::testing {
namespace {

using Steps = std::deque<std::function<void()>>;
using M = Win32MapEditorWindow;
using K = Win32KeyEditorDialog;

std::string Cell(HWND list, int row, int column) {
  wchar_t text[256] = {};
  LVITEMW cell{};
  cell.iSubItem = column;
  cell.pszText = text;
  cell.cchTextMax = 256;
  SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
  return Utf8FromWide(text);
}

// A press and release of each key of `keys` in turn, let go in the reverse order, one message per
// step: the chord as a user's fingers play it.
void PlayChord(Steps& steps, const HWND& to, std::vector<UINT> keys) {
  for (UINT key : keys) steps.push_back([&to, key] { PostKeyEvent(to, key, true); });
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
    steps.push_back([&to, key = *key] { PostKeyEvent(to, key, false); });
  }
}

class Win32MapEditorWindowTest : public ::testing::Test, public SetupBench {
 protected:
  std::string Map() const { return sim.files.Content(paths.mapFile).value_or(""); }
};

TEST_F(Win32MapEditorWindowTest, TheKeyEditorCapturesCtrlShiftF5AndSaveWritesOnlyThatCode) {
  SlotTable slotTable{};
  Win32MapEditorWindow window(services, slotTable, nullptr);
  HWND shown = nullptr, editor = nullptr, box = nullptr;
  std::string program, button, parameters;
  window.onKeyEditorShown = [&](HWND handle) {
    editor = handle;
    box = GetDlgItem(handle, K::kLabel1);
    program = Text(GetDlgItem(handle, K::kLabel8));
    button = Text(GetDlgItem(handle, K::kLabel11));
    parameters = Text(GetDlgItem(handle, K::kLabel2));
  };
  const auto item = [&](int id) { return GetDlgItem(shown, id); };
  Steps steps = {
      [&] {
        EXPECT_EQ(Text(shown), "Sonavista - Editor");
        RECT client;
        GetClientRect(shown, &client);
        EXPECT_EQ((Size{client.right, client.bottom}), (Size{491, 290}));
        EXPECT_EQ(ClientRect(item(M::kListView1)), (Rect{24, 80, 377, 145}));
        EXPECT_EQ(Text(item(M::kCmdOk)), "&Save");
        // Only Up and Down change the program from the keyboard.
        SetFocus(item(M::kAppList));
        PostKey(item(M::kAppList), 'C');
        PostKey(item(M::kAppList), VK_END);
        PostKey(item(M::kAppList), VK_DOWN);
      },
      [&] {
        EXPECT_EQ(SendMessageW(item(M::kAppList), CB_GETCURSEL, 0, 0), 1);
        EXPECT_EQ(window.presenter().form().selectedProgram, 1);
        // A click on the fifth row: Player B's Fwd.
        HWND rows = item(M::kListView1);
        RECT row{LVIR_BOUNDS, 0, 0, 0};
        SendMessageW(rows, LVM_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&row));
        const Point centre{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
        PostMouse(rows, WM_LBUTTONDOWN, centre, MK_LBUTTON);
        PostMouse(rows, WM_LBUTTONUP, centre, 0);
      },
      [&] {
        ASSERT_EQ(window.presenter().form().selectedRow, 4);
        EXPECT_EQ(Cell(item(M::kListView1), 4, 0), "Fwd");
        PostClick(item(M::kCmdMod));
      },
      [&] {
        ASSERT_NE(editor, nullptr) << "the key editor did not open";
        EXPECT_FALSE(IsWindowEnabled(shown));
        EXPECT_EQ(GetFocus(), box);
        // Neither the system's close nor Escape closes it.
        PostMessageW(editor, WM_CLOSE, 0, 0);
        PostKey(box, VK_ESCAPE);
      },
  };
  PlayChord(steps, box, {VK_MENU, VK_F4});
  PlayChord(steps, box, {VK_CONTROL, VK_SHIFT, VK_F5});
  steps.push_back([&] {
    EXPECT_TRUE(IsWindowVisible(editor));
    EXPECT_EQ(Text(box), "CTRL- SHIFT- F5");
    Click(GetDlgItem(editor, K::kCmdApp));
    EXPECT_FALSE(IsWindowVisible(editor));
  });
  steps.push_back([&] {
    EXPECT_FALSE(IsWindow(editor)) << "the key editor outlived Apply";
    EXPECT_TRUE(IsWindowEnabled(shown));
    EXPECT_EQ(Cell(item(M::kListView1), 4, 1), "CTRL- SHIFT- F5");
    EXPECT_EQ(Map(), kThreePlayers) << "Apply wrote to the disk";
    Click(item(M::kCmdOk));
    if (IsWindowVisible(shown)) {
      ADD_FAILURE() << "Save left the window open";
      window.Unload();
    }
  });
  std::unique_ptr<InputScript> script;
  window.onShown = [&](HWND handle) {
    shown = handle;
    script = std::make_unique<InputScript>(std::move(steps));
  };
  ASSERT_TRUE(window.Load()) << ::testing::PrintToString(sim.messages.texts());
  script.reset();
  EXPECT_EQ(program, "Player B");
  EXPECT_EQ(button, "Fwd");
  EXPECT_EQ(parameters, "RIGHT ARROW");
  std::string expected = kThreePlayers;
  const std::size_t section = expected.find("001App_Name");
  expected.replace(expected.find("Fwd_ACTION = ", section) + 13, 8, "00101174");
  EXPECT_EQ(Map(), expected);
}

TEST_F(Win32MapEditorWindowTest, AltSSavesTheLoadedMapOverAHandEditAndAltCLeavesIt) {
  const std::string handEdited = MapFile(MapSection("000", "Player A", "player-a"));
  for (const auto& [letter, expected] :
       {std::pair{'S', kThreePlayers}, std::pair{'C', handEdited}}) {
    SCOPED_TRACE(letter);
    sim.files.PutFile(paths.mapFile, kThreePlayers);
    SlotTable slotTable{};
    Win32MapEditorWindow window(services, slotTable, nullptr);
    HWND shown = nullptr, programs = nullptr;
    std::unique_ptr<InputScript> script;
    window.onShown = [&](HWND handle) {
      shown = handle;
      programs = GetDlgItem(handle, M::kAppList);
      // The file changes on the disk while the editor holds what it loaded.
      sim.files.PutFile(paths.mapFile, handEdited);
      script = std::make_unique<InputScript>(Steps{
          [&] { PostKeyEvent(programs, VK_MENU, true); },
          // Its press closes the window: the keys' release comes to no window of the test.
          [&, letter = letter] {
            PostKeyEvent(programs, static_cast<UINT>(letter), true);
            // The key and the character it makes handled here, as the window's loop would.
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
              if (!IsDialogMessageW(shown, &message)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
              }
            }
            if (IsWindowVisible(shown)) {
              ADD_FAILURE() << "Alt+" << letter << " left the window open";
              window.Unload();
            }
          },
      });
    };
    ASSERT_TRUE(window.Load());
    script.reset();
    BYTE released[256] = {};
    SetKeyboardState(released);
    EXPECT_EQ(Map(), expected);
  }
}

// The window that opens the key editor, as the key editor sees it.
class RecordingHost final : public KeyEditorHost {
 public:
  void SaveMapFile(std::string_view code) override { codes.emplace_back(code); }
  void ShowCaptureInRow(std::string_view text) override { rows.emplace_back(text); }
  std::vector<std::string> codes;
  std::vector<std::string> rows;
};

TEST(Win32KeyEditorDialogTest, CapturesTheChordsKeysByTheirWindowsCodes) {
  struct Case {
    std::vector<UINT> keys;
    std::string capture;
    std::string code;
  };
  const Case cases[] = {
      {{VK_MENU, '7'}, "ALT- 7", "00001237"},  // no character typed, no menu opened
      {{'7'}, "7", "00000037"},
      {{VK_SHIFT, 'A'}, "SHIFT- A", "00001041"},
      {{VK_CONTROL, VK_MENU, VK_SHIFT, VK_F5}, "CTRL- SHIFT- ALT- F5", "10111274"},
  };
  SimKeyboard keyNames;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capture);
    RecordingHost host;
    Win32KeyEditorDialog dialog(keyNames, host, {"Player A", "Play", "SPACE"}, nullptr);
    HWND shown = nullptr, box = nullptr;
    Steps steps;
    PlayChord(steps, box, c.keys);
    std::string capture;
    steps.push_back([&] {
      capture = Text(box);
      Click(GetDlgItem(shown, K::kCmdApp));
      if (IsWindowVisible(shown)) {
        ADD_FAILURE() << "Apply left the dialog open";
        dialog.Unload();
      }
    });
    std::unique_ptr<InputScript> script;
    dialog.onShown = [&](HWND handle) {
      shown = handle;
      box = GetDlgItem(handle, K::kLabel1);
      script = std::make_unique<InputScript>(std::move(steps));
    };
    dialog.ShowModal();
    script.reset();
    EXPECT_EQ(capture, c.capture);
    EXPECT_EQ(host.codes, std::vector<std::string>{c.code});
    EXPECT_EQ(host.rows, std::vector<std::string>{c.capture});
  }
}

}  // namespace
}  // namespace sv::testing
