/*
 * Drives real top-level windows on the desktop through the window system, input synthesis and
 * keyboard-state services. Each test gets two shown windows side by side, made from a class
 * registered once per process. The window procedure records key-downs and mouse button messages
 * into a Received object that the window's user data points at. Tests focus a window with Activate
 * followed by WaitForFocus, synthesise input, then run the message loop until the record shows the
 * input arrived. If either window cannot be created, the test is skipped.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <vector>

#include "MessageLoop.h"
#include "VirtualKeyCodes.h"
#include "WideText.h"
#include "Win32InputSynth.h"
#include "Win32KeyboardState.h"
#include "Win32WindowSystem.h"

namespace sv {
namespace {

using std::chrono::milliseconds;

constexpr wchar_t kClass[] = L"SvSessionTestWindow";
constexpr milliseconds kFocusLimit{3000};

// What a test window was sent.
struct Received {
  // Ctrl's state is read with GetKeyState inside the handler. It therefore reflects the thread's
  // keyboard state when this key message is handled, not when the key was synthesised.
  std::vector<std::pair<UINT, bool>> keysDown;  // virtual key, Ctrl held at the time
  std::vector<UINT> mouse;                      // WM_LBUTTONDOWN, ...
};

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages sent during CreateWindowExW arrive before the user data is set. The pointer is null
  // then, and those messages are only passed to the default procedure.
  auto* received = reinterpret_cast<Received*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (received != nullptr) {
    if (message == WM_KEYDOWN) {
      received->keysDown.emplace_back(static_cast<UINT>(wParam), GetKeyState(VK_CONTROL) < 0);
    } else if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_RBUTTONDOWN ||
               message == WM_RBUTTONUP) {
      received->mouse.push_back(message);
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// A shown top-level window of the test's own, recording what it is sent.
class TestWindow {
 public:
  // Side by side, so that each has a place where it alone is under the pointer.
  explicit TestWindow(const std::string& title, int left = 50, HWND owner = nullptr) {
    // The function-local static runs the registration once per process, however many windows are
    // made. A failed registration surfaces only as a null handle from CreateWindowExW, which SetUp
    // turns into a skip.
    static const bool registered = [] {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof windowClass;
      windowClass.lpfnWndProc = TestWindowProc;
      windowClass.hInstance = GetModuleHandleW(nullptr);
      windowClass.lpszClassName = kClass;
      windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
    handle = CreateWindowExW(0, kClass, WideFromUtf8(title).c_str(), WS_OVERLAPPEDWINDOW, left, 50,
                             300, 200, owner, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (handle == nullptr) return;
    // The window points at this object's own member. The destructor destroys the window so it
    // cannot call back into a freed Received.
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
    ShowWindow(handle, SW_SHOWNORMAL);
    UpdateWindow(handle);
  }
  ~TestWindow() {
    if (handle != nullptr) DestroyWindow(handle);
  }
  // A WindowId is the HWND's numeric value, which is how the services below are handed windows.
  WindowId id() const { return reinterpret_cast<std::uintptr_t>(handle); }

  HWND handle = nullptr;
  Received received;
};

class Win32SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (first.handle == nullptr || second.handle == nullptr) {
      GTEST_SKIP() << "no desktop to make windows on (run inside scripts/with-test-services.sh)";
    }
  }

  // Titles carry the process id so that FindByTitle cannot match windows left by another run.
  std::string Unique(const std::string& name) {
    return name + " " + std::to_string(GetCurrentProcessId());
  }

  bool Focus(TestWindow& window) {
    windows.Activate(window.id());
    return windows.WaitForFocus(window.id(), kFocusLimit);
  }

  TestWindow first{Unique("Sonavista test first")};
  // The second window starts at x 400 while the first spans 50 to 350, so each has columns where
  // only it lies under the pointer.
  TestWindow second{Unique("Sonavista test second"), 400};
  Win32WindowSystem windows;
  Win32InputSynth input;
  Win32KeyboardState keyboard;
};

TEST_F(Win32SessionTest, ListsDescribesAndFindsTopLevelWindows) {
  // An owned window is still top level, so it must be listed, but Describe reports an owner as
  // hasParent.
  TestWindow owned(Unique("Sonavista test owned"), 50, first.handle);
  const std::vector<WindowId> listed = windows.TopLevelWindows();
  for (const TestWindow* window : {&first, &second, &owned}) {
    EXPECT_NE(std::find(listed.begin(), listed.end(), window->id()), listed.end());
  }
  auto facts = windows.Describe(first.id());
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->title, Unique("Sonavista test first"));
  EXPECT_EQ(facts->className, "SvSessionTestWindow");
  EXPECT_TRUE(facts->visible);
  EXPECT_TRUE(facts->enabled);
  EXPECT_FALSE(facts->hasParent);
  EXPECT_TRUE(windows.Describe(owned.id())->hasParent);
  EnableWindow(second.handle, FALSE);
  EXPECT_FALSE(windows.Describe(second.id())->enabled);

  EXPECT_EQ(windows.FindByTitle(Unique("Sonavista test second")), second.id());
  // FindByTitle matches the whole title with its case. Both a differently cased title and a mere
  // prefix therefore yield 0.
  EXPECT_EQ(windows.FindByTitle(Unique("SONAVISTA TEST SECOND")), 0u);
  EXPECT_EQ(windows.FindByTitle(Unique("Sonavista test")), 0u);

  const WindowId gone = owned.id();
  // The window is destroyed directly and its handle cleared, so the TestWindow destructor does not
  // destroy it a second time. The stale id must then describe nothing and report not minimised.
  DestroyWindow(owned.handle);
  owned.handle = nullptr;
  EXPECT_FALSE(windows.Describe(gone));
  EXPECT_FALSE(windows.IsMinimised(gone));
  EXPECT_FALSE(windows.Describe(0));
}

TEST_F(Win32SessionTest, RestoresAMinimisedWindow) {
  ShowWindow(first.handle, SW_MINIMIZE);
  ASSERT_EQ(windows.IsMinimised(first.id()), true);
  windows.Restore(first.id());
  EXPECT_EQ(windows.IsMinimised(first.id()), false);
  EXPECT_TRUE(windows.Describe(first.id())->visible);
}

TEST_F(Win32SessionTest, KeyStrokesReachTheActivatedWindowWithTheirModifiers) {
  ASSERT_TRUE(Focus(second));
  EXPECT_FALSE(windows.HasFocus(first.id()));
  ASSERT_TRUE(Focus(first));
  EXPECT_FALSE(windows.HasFocus(second.id()));

  // The bool in each record marks a release, as the Shift press and release arrays further down
  // show. The expected record is Ctrl then P, both with Ctrl seen as held.
  const KeyRecord ctrlP[] = {
      {kVirtualKeyCtrl, false}, {0, false}, {'P', false}, {'P', true}, {kVirtualKeyCtrl, true}};
  input.SendKeys(ctrlP);
  // The wait is only for P to arrive. The comparison after it checks the whole sequence, including
  // that Ctrl was already down when P was handled.
  ASSERT_TRUE(test::RunLoopUntil([&] {
    for (const auto& [key, ctrl] : first.received.keysDown) {
      if (key == 'P') return true;
    }
    return false;
  }));
  EXPECT_EQ(first.received.keysDown,
            (std::vector<std::pair<UINT, bool>>{{VK_CONTROL, true}, {'P', true}}));
  EXPECT_TRUE(second.received.keysDown.empty());
}

TEST_F(Win32SessionTest, TheKeyboardStateFollowsKeysHeldAndNamesThem) {
  ASSERT_TRUE(Focus(first));
  const KeyRecord press[] = {{kVirtualKeyShift, false}};
  const KeyRecord release[] = {{kVirtualKeyShift, true}};
  input.SendKeys(press);
  // SendKeys feeds the system's input queue, so the held state shows only after the loop has run.
  // The wait is polled rather than checked once.
  EXPECT_TRUE(test::RunLoopUntil([&] { return keyboard.IsKeyDown(kVirtualKeyShift); }));
  input.SendKeys(release);
  EXPECT_TRUE(test::RunLoopUntil([&] { return !keyboard.IsKeyDown(kVirtualKeyShift); }));
  EXPECT_FALSE(keyboard.IsKeyDown(0));

  // Under Wine the names are the X server's keysym names; Windows gives its own ("Esc").
  const std::pair<std::uint8_t, const char*> named[] = {
      {'A', "A"}, {'7', "7"}, {VK_OEM_1, ";"}, {VK_F1, "F1"}, {VK_LEFT, "Left"},
  };
  // Printing the key as an int names the failing case, since the key byte itself may not be
  // printable.
  for (const auto& [key, name] : named) EXPECT_EQ(keyboard.KeyName(key), name) << int(key);
  EXPECT_FALSE(keyboard.KeyName(VK_ESCAPE).empty());
  // Key 0 is never down and has no name.
  EXPECT_EQ(keyboard.KeyName(0), "");
}

TEST_F(Win32SessionTest, ThePointerMovesAndClicksWhereItIs) {
  ASSERT_TRUE(Focus(first));
  RECT client{};
  GetClientRect(first.handle, &client);
  // The client-area centre is converted to screen coordinates, so the cursor lands inside the
  // first window and clear of the second.
  POINT middle{(client.right - client.left) / 2, (client.bottom - client.top) / 2};
  ClientToScreen(first.handle, &middle);
  input.SetCursorPosition({middle.x, middle.y});
  EXPECT_EQ(input.CursorPosition(), (Point{middle.x, middle.y}));

  input.SendMouseButton(MouseButtonEvent::LeftDown);
  input.SendMouseButton(MouseButtonEvent::LeftUp);
  input.SendMouseButton(MouseButtonEvent::RightDown);
  input.SendMouseButton(MouseButtonEvent::RightUp);
  // The wait is for all four button messages; only then are their order and the second window's
  // silence checked.
  ASSERT_TRUE(test::RunLoopUntil([&] { return first.received.mouse.size() >= 4; }));
  EXPECT_EQ(first.received.mouse,
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}));
  EXPECT_TRUE(second.received.mouse.empty());
}

}  // namespace
}  // namespace sv
