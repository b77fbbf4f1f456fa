/*
 * Backs the tray view with a hidden Win32 window that owns one notification-area icon, pops up the
 * tray menu and passes icon clicks, close requests and taskbar restarts to the TrayPresenter. The
 * constructor makes the window and points it at Procedure, which finds this object through
 * GWLP_USERDATA and hands messages to Handle. picture_ and tip_ keep the icon's state, so Notify
 * can send it whole on any add or modify. Each dialog is made only when first asked for.
 */
#include "Win32TrayForm.h"

#include <shellapi.h>

#include <iostream>
#include <utility>

#include "TrayResources.h"
#include "WideText.h"

namespace sv {

namespace {

// LR_SHARED leaves these handles to the system, so the destructor never destroys the icons;
// LR_DEFAULTSIZE with 0, 0 takes the system's default icon size.
HICON LoadPicture(int id) {
  return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON,
                                       0, 0, LR_DEFAULTSIZE | LR_SHARED));
}

void RegisterWindowClass() {
  // The static runs the registration once per process, however many forms are made; registering
  // the class a second time would fail.
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window once it is made
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = Win32TrayForm::kWindowClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

}  // namespace

Win32TrayForm::Win32TrayForm(Platform& platform)
    : platform_(platform),
      programIcon_(LoadPicture(SV_ICON_PROGRAM)),
      connectedIcon_(LoadPicture(SV_ICON_RECEIVER_CONNECTED)),
      notConnectedIcon_(LoadPicture(SV_ICON_RECEIVER_NOT_CONNECTED)),
      shutDownWindow_([this] {
        auto window = std::make_unique<Win32ShutDownWindow>(programIcon_);
        window->Connect(presenter_.shutDown());
        return window;
      }),
      aboutWindow_([this] {
        auto window = std::make_unique<Win32AboutWindow>(programIcon_);
        window->Connect(presenter_.about());
        return window;
      }),
      presenter_(platform, *this, shutDownWindow_, aboutWindow_,
                 [this](std::string_view line) { Notice(line); }) {
  RegisterWindowClass();
  // A hidden top-level window, not a message-only one: those miss the taskbar's broadcast.
  window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"frmSystray", WS_POPUP, 0, 0, 0, 0,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  // USERDATA is set before the procedure is swapped in, so Procedure always finds the form;
  // messages sent while CreateWindowExW ran went to DefWindowProcW.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
  // This is 0 when the registration fails; Handle checks for that, so message 0 is never taken for
  // the broadcast.
  taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
}

Win32TrayForm::~Win32TrayForm() {
  RemoveIcon();
  if (window_) DestroyWindow(window_);
  if (menuBrush_) DeleteObject(menuBrush_);
}

void Win32TrayForm::Attach(Agent& agent) { presenter_.Attach(agent); }

void Win32TrayForm::Notice(std::string_view line) { std::cerr << "sonavista: " << line << '\n'; }

bool Win32TrayForm::Notify(DWORD action) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window_;
  data.uID = kIconId;
  // A delete needs only hWnd and uID to name the icon; every other action sends the callback
  // message, the current picture and the tip again.
  if (action != NIM_DELETE) {
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kIconMessage;
    switch (picture_) {
      case TrayPicture::ReceiverConnected:
        data.hIcon = connectedIcon_;
        break;
      case TrayPicture::ReceiverNotConnected:
        data.hIcon = notConnectedIcon_;
        break;
      case TrayPicture::Program:
        data.hIcon = programIcon_;
        break;
    }
    // lstrcpynW cuts a tip that is too long to fit szTip and always ends it with a null.
    lstrcpynW(data.szTip, tip_.c_str(), static_cast<int>(std::size(data.szTip)));
  }
  return Shell_NotifyIconW(action, &data) != FALSE;
}

std::optional<TrayKind> Win32TrayForm::AddIcon(TrayPicture picture, std::string_view tip) {
  picture_ = picture;
  tip_ = WideFromUtf8(tip);
  // When the shell refuses the icon, iconShown_ stays false, and later ShowPicture calls only
  // store the picture.
  iconShown_ = Notify(NIM_ADD);
  if (!iconShown_) return std::nullopt;
  return TrayKind::NotificationArea;
}

void Win32TrayForm::WatchForTray(std::function<void()> appeared) {
  trayAppeared_ = std::move(appeared);
}

void Win32TrayForm::ShowPicture(TrayPicture picture) {
  picture_ = picture;
  if (iconShown_) Notify(NIM_MODIFY);
}

void Win32TrayForm::RemoveIcon() {
  if (iconShown_) Notify(NIM_DELETE);
  iconShown_ = false;
}

void Win32TrayForm::SetMenuColour(Colour colour) {
  if (menuBrush_) DeleteObject(menuBrush_);
  menuBrush_ = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
}

std::optional<int> Win32TrayForm::PopUpMenu() {
  HMENU menu = CreatePopupMenu();
  for (int index = 0; index < static_cast<int>(kTrayMenu.items.size()); ++index) {
    const std::string_view caption = kTrayMenu.items[index];
    if (caption == "-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      // Item identifiers start at 1: TrackPopupMenu answers 0 when nothing was chosen.
      AppendMenuW(menu, MF_STRING, index + 1, WideFromUtf8(caption).c_str());
    }
  }
  if (menuBrush_) {
    MENUINFO info{};
    info.cbSize = sizeof info;
    info.fMask = MIM_BACKGROUND;
    info.hbrBack = menuBrush_;
    SetMenuInfo(menu, &info);
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  // The menu closes when the user clicks elsewhere only if its owner is in the foreground.
  SetForegroundWindow(window_);
  openMenu_ = menu;
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND, and TPM_NONOTIFY keeps menu
  // notifications away from the window.
  const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, cursor.x,
                                    cursor.y, 0, window_, nullptr);
  openMenu_ = nullptr;
  // The empty message after tracking is the usual Windows step that lets the next tray menu close
  // normally.
  PostMessageW(window_, WM_NULL, 0, 0);
  DestroyMenu(menu);
  if (chosen <= 0) return std::nullopt;
  return chosen - 1;
}

void Win32TrayForm::PostClose() { PostMessageW(window_, kCloseMessage, 0, 0); }

void Win32TrayForm::UnloadTrayForm() {
  RemoveIcon();
  PostQuitMessage(0);
}

void Win32TrayForm::IconMouse(UINT mouseMessage) {
  switch (mouseMessage) {
    case WM_LBUTTONDBLCLK:
      presenter_.DoubleClick();
      break;
    case WM_RBUTTONUP:
      presenter_.TrayRightClick();
      break;
    default:
      break;
  }
}

LRESULT CALLBACK Win32TrayForm::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* form = reinterpret_cast<Win32TrayForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return form ? form->Handle(message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT Win32TrayForm::Handle(UINT message, WPARAM w, LPARAM l) {
  if (message == kIconMessage) {
    // The icon is registered without a version, so the mouse message arrives in lParam, for
    // example WM_RBUTTONUP.
    IconMouse(static_cast<UINT>(l));
    return 0;
  }
  if (message == kCloseMessage) {
    presenter_.Form_Unload();
    return 0;
  }
  if (message == taskbarCreated_ && taskbarCreated_ != 0) {
    // A taskbar that restarts has lost the icon; one that comes late gets it now.
    if (iconShown_) {
      Notify(NIM_ADD);
    } else if (trayAppeared_) {
      // exchange empties trayAppeared_ before calling it, so the watcher runs once and may set a
      // new one from inside the call.
      std::exchange(trayAppeared_, {})();
    }
    return 0;
  }
  return DefWindowProcW(window_, message, w, l);
}

}  // namespace sv
