#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

#include "DeferredDialog.h"
#include "Platform.h"
#include "TrayPresenter.h"
#include "Win32AboutWindow.h"
#include "Win32ShutDownWindow.h"

namespace sv {

class Agent;

// The hidden tray form frmSystray on Windows: a hidden window that owns the notification-area
// icon (Shell_NotifyIcon), pops up its menu and holds the agent's two dialogs, made when they
// first open. Made before the agent, which takes presenter() as its tray icon and its windows;
// then attached to it. Its Exit ends the thread's message loop (WM_QUIT).
//
// The taskbar may start after the agent, and restarts when Explorer does: its "TaskbarCreated"
// broadcast adds the icon then.
class Win32TrayForm final : public TrayView {
 public:
  explicit Win32TrayForm(Platform& platform);
  ~Win32TrayForm() override;
  Win32TrayForm(const Win32TrayForm&) = delete;
  Win32TrayForm& operator=(const Win32TrayForm&) = delete;

  void Attach(Agent& agent);

  TrayPresenter& presenter() { return presenter_; }
  HWND Handle() const { return window_; }
  // The icon's identity for Shell_NotifyIcon, and the message its mouse events come in.
  static constexpr UINT kIconId = 1;
  static constexpr UINT kIconMessage = WM_APP + 1;
  // The form's hidden window, found by `sonavista --quit`, and the message that unloads it as
  // Exit does.
  static constexpr wchar_t kWindowClass[] = L"SonavistaTrayForm";
  static constexpr UINT kCloseMessage = WM_APP + 2;
  Win32ShutDownWindow& shutDownWindow() { return shutDownWindow_.window(); }
  Win32AboutWindow& aboutWindow() { return aboutWindow_.window(); }
  bool ShutDownWindowMade() const { return shutDownWindow_.Made(); }
  bool AboutWindowMade() const { return aboutWindow_.Made(); }
  // The menu while it is popped up, else null.
  HMENU OpenMenu() const { return openMenu_; }

  std::optional<TrayKind> AddIcon(TrayPicture picture, std::string_view tip) override;
  void WatchForTray(std::function<void()> appeared) override;
  void ShowPicture(TrayPicture picture) override;
  void RemoveIcon() override;
  void SetMenuColour(Colour colour) override;
  std::optional<int> PopUpMenu() override;
  void PostClose() override;
  void UnloadTrayForm() override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);
  void IconMouse(UINT mouseMessage);
  bool Notify(DWORD action);
  void Notice(std::string_view line);

  Platform& platform_;
  HICON programIcon_;
  HICON connectedIcon_;
  HICON notConnectedIcon_;
  HWND window_ = nullptr;
  UINT taskbarCreated_ = 0;
  std::function<void()> trayAppeared_;
  bool iconShown_ = false;
  TrayPicture picture_ = TrayPicture::Program;
  std::wstring tip_;
  HBRUSH menuBrush_ = nullptr;
  HMENU openMenu_ = nullptr;
  DeferredShutDownWindow<Win32ShutDownWindow> shutDownWindow_;
  DeferredAboutWindow<Win32AboutWindow> aboutWindow_;
  TrayPresenter presenter_;
};

}  // namespace sv
