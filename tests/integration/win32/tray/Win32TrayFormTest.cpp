// The agent's tray form and dialogs as Win32 windows, on Wine's window system, over the real
// presenters and agent on the simulated platform: what the user sees and what each click and key
// does. Actions "while shown" run from the modal loop the dialog itself runs, as a user's input
// would arrive.
#include <gtest/gtest.h>
#include <windows.h>

#include "Win32TrayForm.h"
#include "WindowDriving.h"
#include "tray/TrayFixture.h"

namespace sv::testing {
namespace {

// Scales each of the four design fields on its own through the dialog's Scaled, so every expected
// rectangle follows the same scale as the window; a design width of 236 becomes
// dialog.Scaled(236).
Rect Scaled(const Win32Dialog& dialog, Rect design) {
  return {dialog.Scaled(design.left), dialog.Scaled(design.top), dialog.Scaled(design.width),
          dialog.Scaled(design.height)};
}

// Members are built in declaration order, and form and agent both take sim.platform, so sim must
// stay first. The constructor installs the agent on the simulated platform and attaches the form
// before any test calls Start.
class Win32TrayFormTest : public ::testing::Test {
 protected:
  Win32TrayFormTest() {
    InstallAgent(sim);
    form.Attach(agent);
  }

  // An ASSERT inside a void helper returns only from the helper. The test itself goes on after a
  // failed start, with the simulated messages printed as the reason.
  void StartOrFail() {
    ASSERT_TRUE(agent.Start()) << ::testing::PrintToString(sim.messages.texts());
  }
  // Queues one report from kReceiver with the key in its second byte, then fires the simulated
  // timer. The helper stops if Fire returns false.
  void Tick(std::uint8_t key) {
    sim.hid.QueueReport(kReceiver, {0, key, 0, 0});
    ASSERT_TRUE(sim.timer.Fire());
  }

  SimPlatform sim;
  Win32TrayForm form{sim.platform};
  Agent agent{sim.platform, form.presenter(), form.presenter(), AgentHooks{}};
};

// The script runs from the confirmation's own modal loop, which Tick(kPower) starts. The first
// step checks the look and posts three kinds of close. The second checks that the dialog survived
// them and clicks Cancel. After Tick returns, nothing may have asked for power.
TEST_F(Win32TrayFormTest, ThePowerKeyOpensTheConfirmationAsDesignedAndOnlyItsButtonsCloseIt) {
  StartOrFail();
  Win32ShutDownWindow* window = nullptr;
  HWND cancel = nullptr;
  InputScript script({
      [&] {
        window = &form.shutDownWindow();
        Win32Dialog& dialog = window->dialog();
        HWND handle = dialog.Handle();
        cancel = dialog.Control(Win32ShutDownWindow::kCmdCancel);
        EXPECT_TRUE(IsWindowVisible(handle));
        EXPECT_EQ(Text(handle), "Sonavista - Shut Down");
        // The confirmation must stay above other windows and show neither a system menu nor a
        // maximize box.
        EXPECT_TRUE(GetWindowLongW(handle, GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_FALSE(GetWindowLongW(handle, GWL_STYLE) & (WS_SYSMENU | WS_MAXIMIZEBOX));
        RECT client;
        GetClientRect(handle, &client);
        EXPECT_EQ(client.right, dialog.Scaled(236));
        EXPECT_EQ(client.bottom, dialog.Scaled(85));
        // Each control is checked by id against its design rectangle scaled, its caption, and
        // whether that caption fits its width.
        for (auto [id, design, text] :
             {std::tuple{Win32ShutDownWindow::kTxtShutDown, kShutDownForm.txtShutDown.rect,
                         "Are you sure to shut down the computer ?"},
              std::tuple{Win32ShutDownWindow::kCmdCancel, kShutDownForm.cmdCancel.rect, "Cancel"},
              std::tuple{Win32ShutDownWindow::kCmdShutDown, kShutDownForm.cmdShutDown.rect,
                         "Shut down"}}) {
          EXPECT_EQ(ClientRect(dialog.Control(id)), Scaled(dialog, design)) << text;
          EXPECT_EQ(Text(dialog.Control(id)), text);
          EXPECT_TRUE(TextFitsWidth(dialog.Control(id))) << text;
        }
        // Centred on the screen, with the cursor on "Shut down" and the focus on "Cancel".
        RECT frame;
        GetWindowRect(handle, &frame);
        EXPECT_EQ((Point{frame.left, frame.top}),
                  CentreForm(sim.desktop.Screen(), dialog.FrameSize()));
        EXPECT_EQ(sim.input.cursor, CentreOf(dialog.ScreenRect(Win32ShutDownWindow::kCmdShutDown)));
        EXPECT_EQ(GetFocus(), cancel);
        // Opening the confirmation makes exactly one beep.
        EXPECT_EQ(sim.desktop.beeps, 1);
        // Escape, WM_CLOSE and SC_CLOSE all go in one step, so the next step sees the dialog only
        // after every one of them was handled.
        PostKey(cancel, VK_ESCAPE);
        PostMessageW(handle, WM_CLOSE, 0, 0);
        PostMessageW(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
      },
      [&] {
        EXPECT_TRUE(window->Loaded()) << "closed by Escape or the system's close";
        EXPECT_FALSE(form.presenter().ActiveWindowIsTray());
        Click(cancel);
      },
  });
  Tick(kPower);
  ASSERT_NE(window, nullptr) << "the confirmation was not shown";
  EXPECT_FALSE(window->Loaded());
  EXPECT_FALSE(IsWindowVisible(window->dialog().Handle()));
  EXPECT_TRUE(form.presenter().ActiveWindowIsTray());
  EXPECT_TRUE(sim.power.requests.empty());
}

TEST_F(Win32TrayFormTest, ShutDownAsksTheSystemOnceAndARefusalIsToldWithTheWindowStillOpen) {
  StartOrFail();
  HWND shutDown = nullptr;
  InputScript script({
      [&] {
        shutDown = form.shutDownWindow().dialog().Control(Win32ShutDownWindow::kCmdShutDown);
        Click(shutDown);
        // The second click, while the first request is still unanswered, must not make a second
        // request.
        Click(shutDown);
        EXPECT_EQ(sim.power.requests, (std::vector{ShutDownKind::PowerOff}));
        // Answering with an Error refuses the request. The message shown is then
        // kNotShutDownMessage followed by the error's text, and the window stays open.
        ASSERT_TRUE(sim.power.Answer(Error{"a program refused"}));
      },
      [&] {
        EXPECT_TRUE(form.shutDownWindow().Loaded());
        ASSERT_EQ(sim.messages.texts().size(), 1u);
        EXPECT_EQ(sim.messages.texts()[0], std::string(kNotShutDownMessage) + "a program refused");
        // The default button takes Enter when the focus is on no other button.
        SetFocus(form.shutDownWindow().dialog().Handle());
        PostKey(form.shutDownWindow().dialog().Handle(), VK_RETURN);
      },
      [&] {
        EXPECT_EQ(sim.power.requests.size(), 2u) << "Enter asked again";
        ASSERT_TRUE(sim.power.Answer());
        Click(form.shutDownWindow().dialog().Control(Win32ShutDownWindow::kCmdCancel));
      },
  });
  Tick(kPower);
  EXPECT_FALSE(form.shutDownWindow().Loaded());
}

TEST_F(Win32TrayFormTest, AboutShowsTheVersionsAndMemoryAndOkClosesIt) {
  StartOrFail();
  InputScript script({
      [&] {
        Win32Dialog& dialog = form.aboutWindow().dialog();
        EXPECT_EQ(Text(dialog.Handle()), "About Sonavista 100");
        const AboutForm& shown = form.presenter().about().form();
        for (auto [id, label] :
             {std::pair{Win32AboutWindow::kLblAppName, shown.lblAppName},
              std::pair{Win32AboutWindow::kLblProgramVersionValue, shown.lblProgramVersionValue},
              std::pair{Win32AboutWindow::kLblReceiverVersion, shown.lblReceiverVersion},
              std::pair{Win32AboutWindow::kLblTotalMemory, shown.lblTotalMemory}}) {
          // Each label's text and visibility must match the presenter's form, so hidden labels
          // stay hidden in the window.
          EXPECT_EQ(Text(dialog.Control(id)), label.text);
          EXPECT_EQ(IsWindowVisible(dialog.Control(id)) != FALSE, label.visible) << label.text;
          EXPECT_TRUE(TextFitsWidth(dialog.Control(id))) << label.text;
        }
        EXPECT_EQ(Text(dialog.Control(Win32AboutWindow::kLblAppName)), "Sonavista 100");
        // The memory figures reach as far as the Ok button.
        const Rect total = ClientRect(dialog.Control(Win32AboutWindow::kLblTotalMemory));
        // The right edge of the memory label, left plus width, must meet the scaled left edge of
        // the Ok button.
        EXPECT_EQ(total.left + total.width, dialog.Scaled(shown.cmdOk.rect.left));
        EXPECT_EQ(GetFocus(), dialog.Control(Win32AboutWindow::kCmdOk));
        PostKey(dialog.Control(Win32AboutWindow::kCmdOk), VK_ESCAPE);
      },
      [&] {
        EXPECT_TRUE(form.aboutWindow().Loaded()) << "closed by Escape";
        Click(form.aboutWindow().dialog().Control(Win32AboutWindow::kCmdOk));
      },
  });
  // mFile_Click(kAbout) opens About modally, and the script's two steps run inside that call.
  form.presenter().mFile_Click(kAbout);
  EXPECT_FALSE(form.aboutWindow().Loaded());
  EXPECT_TRUE(form.presenter().ActiveWindowIsTray());
}

TEST_F(Win32TrayFormTest, TheIconsDoubleClickOpensTheSetupToolAndItsMenuExits) {
  StartOrFail();
  ASSERT_TRUE(form.presenter().IconAdded()) << "no notification area";
  EXPECT_FALSE(form.ShutDownWindowMade() || form.AboutWindowMade()) << "dialogs made early";
  // Sends the icon's callback message by hand, with WM_LBUTTONDBLCLK as lParam, as the
  // notification area would for a double click on icon kIconId.
  SendMessageW(form.Handle(), Win32TrayForm::kIconMessage, Win32TrayForm::kIconId,
               WM_LBUTTONDBLCLK);
  // The double click must start kSetupTool exactly once.
  EXPECT_EQ(
      std::count(sim.processes.starts.begin(), sim.processes.starts.end(), std::string(kSetupTool)),
      1);

  // From the menu, the last item: "Exit Sonavista".
  InputScript script({
      [&] {
        HMENU menu = form.OpenMenu();
        ASSERT_NE(menu, nullptr) << "the menu is not open";
        EXPECT_EQ(GetMenuItemCount(menu), 5);
        // With no item highlighted, Up moves to the menu's last item, and Return then chooses it.
        PostKey(form.Handle(), VK_UP);
        PostKey(form.Handle(), VK_RETURN);
      },
  });
  // The right button's release opens the menu, and the script runs while the menu is tracked.
  SendMessageW(form.Handle(), Win32TrayForm::kIconMessage, Win32TrayForm::kIconId, WM_RBUTTONUP);
  // Exit posts the form's close, which unloads the agent and ends the message loop.
  MSG message;
  // The loop also stops when the queue runs dry. The check after it tells that case apart from
  // reaching WM_QUIT.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) && message.message != WM_QUIT) {
    DispatchMessageW(&message);
  }
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_TRUE(form.presenter().Unloaded());
}

}  // namespace
}  // namespace sv::testing
