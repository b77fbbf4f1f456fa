// The setup tool's message window as a Win32 window on Wine's window system, laid out by the
// setup tool's own rule on the simulated platform's screen.
#include <gtest/gtest.h>
#include <windows.h>

#include "SetupServices.h"
#include "SimPlatform.h"
#include "Win32MessageWindow.h"
#include "WindowDriving.h"
#include "WindowTitles.h"

namespace sv::testing {
namespace {

TEST(Win32MessageWindowTest, ShowsTheTextAsLaidOutWithTheWholeTitleAndOnlyOkClosesIt) {
  SimPlatform sim;
  Win32MessageWindow window;
  SetupServices services(sim.platform, window, ConfigPaths::In("C:/Sonavista/config"), {});
  const std::string text = "Control Map file Not Found";
  const MessageLayout layout = LayOutMessage(
      window.LabelSize(text), window.TitleWidth(kSetupInstanceTitle), sim.desktop.Screen(), 1.0f);
  HWND shown = nullptr;
  std::unique_ptr<InputScript> script;
  window.onShown = [&](HWND handle) {
    shown = handle;
    // The steps run after this call: they read the window from `shown`.
    script = std::make_unique<InputScript>(std::deque<std::function<void()>>{
        [&] {
          EXPECT_EQ(Text(shown), kSetupInstanceTitle);
          RECT client;
          GetClientRect(shown, &client);
          EXPECT_EQ((Size{client.right, client.bottom}), layout.window);
          HWND label = GetDlgItem(shown, Win32MessageWindow::kLblMessage);
          EXPECT_EQ(Text(label), text);
          EXPECT_EQ(ClientRect(label), layout.label);
          HWND ok = GetDlgItem(shown, Win32MessageWindow::kCmdOk);
          EXPECT_EQ(ClientRect(ok), layout.button);
          EXPECT_EQ(Text(ok), "Ok");
          // The frame, not the client area, stands in the centre of the screen.
          RECT frame;
          GetWindowRect(shown, &frame);
          const int frameWidth = frame.right - frame.left;
          EXPECT_EQ(frame.left, (sim.desktop.Screen().width - frameWidth) / 2);
          EXPECT_GE(frameWidth, window.TitleWidth(kSetupInstanceTitle));
          PostKey(ok, VK_ESCAPE);
          PostMessageW(shown, WM_CLOSE, 0, 0);
        },
        [&] {
          EXPECT_TRUE(IsWindowVisible(shown)) << "closed by Escape or the system's close";
          PostKey(GetDlgItem(shown, Win32MessageWindow::kCmdOk), VK_RETURN);
        },
    });
  };
  services.ShowMessage(text);
  ASSERT_NE(shown, nullptr) << "the window was not shown";
  script.reset();
  EXPECT_FALSE(IsWindow(shown)) << "the window outlives its message";
}

}  // namespace
}  // namespace sv::testing
