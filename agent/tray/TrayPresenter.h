#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include "AboutPresenter.h"
#include "AgentDialogs.h"
#include "AgentWindows.h"
#include "Platform.h"
#include "ShutDownPresenter.h"
#include "TrayIcon.h"

namespace sv {

class Agent;

enum class TrayPicture { Program, ReceiverConnected, ReceiverNotConnected };

// SystemTrayMenu and its items mFile(0) to mFile(4); "-" is a separator line.
struct TrayMenu {
  std::string_view caption;
  std::array<std::string_view, 5> items;
};
inline constexpr TrayMenu kTrayMenu{"System tray",
                                    {"Open Setup", "About", "-", "Close", "Exit Sonavista"}};
inline constexpr Colour kMenuColour{253, 234, 225};

enum TrayMenuItem { kOpenSetup = 0, kAbout = 1, kSeparator = 2, kClose = 3, kExit = 4 };

// The notification-area icon and its menu, as the tray presenter drives them.
class TrayView {
 public:
  virtual ~TrayView() = default;

  // ShellTrayAdd: shows the icon with the picture and the tip in the tray the desktop has now;
  // the kind of that tray, or nothing when there is none.
  virtual std::optional<TrayKind> AddIcon(TrayPicture picture, std::string_view tip) = 0;
  // Looks for a system tray now and then (a panel may start after the agent) and calls
  // `appeared` once, when there is one. An empty function stops looking.
  virtual void WatchForTray(std::function<void()> appeared) = 0;
  virtual void ShowPicture(TrayPicture picture) = 0;
  virtual void RemoveIcon() = 0;
  virtual void SetMenuColour(Colour colour) = 0;
  // Shows kTrayMenu at the mouse position; the index of the item chosen, or nothing.
  virtual std::optional<int> PopUpMenu() = 0;
  // Has Form_Unload run once the current event's handlers have returned.
  virtual void PostClose() = 0;
  // Unloads the tray form itself: the agent's event loop ends.
  virtual void UnloadTrayForm() = 0;
};

// frmSystray: the tray icon, its menu, the reaction to suspend and resume, and the active agent
// window with the two dialogs it opens. The agent is attached after both are made.
//
// A tray may come after the agent (a panel that starts later in the session): suspend and resume
// are watched from the load on, tray or not, and the icon is added when a tray appears.
class TrayPresenter final : public TrayIcon, public AgentWindows {
 public:
  // `notice` takes the lines the user reads on standard error: that there is no tray to show the
  // icon in, and why the computer was not shut down.
  TrayPresenter(Platform& platform, TrayView& view, ShutDownView& shutDownView,
                AboutView& aboutView, std::function<void(std::string_view)> notice);

  void Attach(Agent& agent);

  // Form_Load: watches suspend and resume, and adds the icon, or waits for a tray to add it to.
  void Load() override;
  void SetTrayIconState(bool connected) override;
  bool Unloaded() const override { return unloaded_; }

  bool ActiveWindowIsTray() const override { return active_ == AgentWindow::Tray; }
  void BringActiveWindowForward() override;
  void ShowShutDownConfirmation() override { shutDown_.ShowShutDownConfirmation(); }

  // The icon's mouse events. A single left click (a StatusNotifierItem's Activate) opens the
  // setup tool when the icon is in a StatusNotifierItem tray, which sends no double click; in an
  // XEmbed tray only the double click does.
  void Activate();
  void DoubleClick();
  void TrayRightClick();
  void mFile_Click(int index);
  void Form_Unload();

  // About from the menu: the About window while no agent dialog is open, else that dialog
  // comes forward.
  void ShowAbout();
  void CloseAgentWindows();

  bool SetupToolRunning();
  bool ShutDownWindowOpen();

  AgentWindow ActiveAgentWindow() const { return active_; }
  bool IconAdded() const { return iconAdded_; }
  bool SleepWatched() const { return sleepWatched_; }
  ShutDownPresenter& shutDown() { return shutDown_; }
  AboutPresenter& about() { return about_; }

 private:
  void AddIconOrWaitForTray();
  void HookTrayWindow();
  void UnhookTrayWindow();
  void PowerBroadcast(bool suspending);

  Platform& platform_;
  TrayView& view_;
  std::function<void(std::string_view)> notice_;
  AgentWindow active_ = AgentWindow::Tray;
  ShutDownPresenter shutDown_;
  AboutPresenter about_;
  Agent* agent_ = nullptr;
  TrayKind trayKind_ = TrayKind::XEmbed;
  TrayPicture picture_ = TrayPicture::Program;
  bool iconAdded_ = false;
  bool sleepWatched_ = false;
  bool unloaded_ = false;
};

}  // namespace sv
