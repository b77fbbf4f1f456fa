/*
 * Builds dialog windows by hand. The constructor registers one shared window class, creates the
 * frame, stores this in GWLP_USERDATA and replaces the window procedure with Procedure, which
 * hands each message to Handle. Controls are created on first use by Child and afterwards only
 * moved, all in 96-dpi layout units that Scaled converts when scaling is on. ShowModal disables
 * the owner and runs its own message loop until End clears shown_. Handle passes clicks, commands,
 * notifications and drawing to the optional callbacks, and paints backgrounds and label text from
 * the brushes and colours the object keeps.
 */
#include "Win32Dialog.h"

#include <algorithm>
#include <string>

#include "WideText.h"

namespace sv {

namespace {

constexpr wchar_t kWindowClass[] = L"SonavistaDialog";

// Maps the title-bar choice to a window style. Only CloseAndMinimise gives an overlapped window
// with a minimise box, and only the styles with WS_SYSMENU let WM_CLOSE reach onClose.
DWORD FrameStyle(Win32Dialog::TitleButtons buttons) {
  switch (buttons) {
    case Win32Dialog::TitleButtons::None:
      return WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
    case Win32Dialog::TitleButtons::Close:
      return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    case Win32Dialog::TitleButtons::CloseAndMinimise:
      return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
  }
  return WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
}

// A window that may be minimised stands in the task bar with its icon; a dialog does not.
DWORD FrameExStyle(Win32Dialog::TitleButtons buttons) {
  return buttons == Win32Dialog::TitleButtons::CloseAndMinimise ? WS_EX_APPWINDOW
                                                                : WS_EX_DLGMODALFRAME;
}

COLORREF ToColorRef(Colour colour) { return RGB(colour.red, colour.green, colour.blue); }

void RegisterWindowClass() {
  // A function-local static, so the class is registered once per process however many dialogs are
  // made.
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;  // replaced per window once it is made
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

int ScreenDotsPerInch() {
  HDC screen = GetDC(nullptr);
  const int dotsPerInch = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dotsPerInch > 0 ? dotsPerInch : 96;
}

// The desktop's message font, as dialogs use it.
HFONT MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
    return nullptr;
  }
  // The font is owned by the dialog, whose destructor deletes it.
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

}  // namespace

Win32Dialog::Win32Dialog(bool scaled, TitleButtons buttons)
    : dotsPerInch_(ScreenDotsPerInch()),
      scaled_(scaled),
      style_(FrameStyle(buttons)),
      exStyle_(FrameExStyle(buttons)) {
  RegisterWindowClass();
  // A placeholder size; SetClientSize sets the real one from the wanted client area.
  window_ = CreateWindowExW(exStyle_, kWindowClass, L"", style_, 0, 0, 100, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  // The user data is set before the procedure is swapped in because Procedure reads it to find the
  // object; messages sent during CreateWindowExW went to DefWindowProcW.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Procedure));
  font_ = MessageFont();
  // Also creates the first background brush.
  SetBackground({240, 240, 240});
}

Win32Dialog::~Win32Dialog() {
  if (window_) DestroyWindow(window_);
  if (font_) DeleteObject(font_);
  if (background_) DeleteObject(background_);
  if (fieldBackground_) DeleteObject(fieldBackground_);
}

int Win32Dialog::Scaled(int layoutPixels) const {
  // E.g. 100 layout pixels at 144 dpi become MulDiv(100, 144, 96) = 150.
  return scaled_ ? MulDiv(layoutPixels, dotsPerInch_, 96) : layoutPixels;
}

void Win32Dialog::SetFont(std::wstring_view face, int points) {
  LOGFONTW font{};
  // A negative height asks for a character height in pixels: 9 points at 96 dpi gives -12.
  font.lfHeight = -MulDiv(points, dotsPerInch_, 72);
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(font.lfFaceName, std::wstring(face).c_str(), LF_FACESIZE);
  if (font_) DeleteObject(font_);
  font_ = CreateFontIndirectW(&font);
  // Kept so that FitFont can rebuild this face at smaller heights.
  fontFace_ = font;
}

// Lowers the font height one pixel at a time from its current size until the single-line text of
// every visible, non-empty child fits that child's client width, stopping at 8 pixels. The result
// is then set on all children.
void Win32Dialog::FitFont() {
  if (!font_) return;
  constexpr int kSmallestPixels = 8;
  constexpr int kButtonMargin = 8;  // a push button's frame and padding
  LOGFONTW face = fontFace_;
  // When SetFont was never called, the face is read back from the current font.
  if (face.lfFaceName[0] == L'\0') GetObjectW(font_, sizeof face, &face);
  HDC screen = GetDC(nullptr);
  const auto fits = [&](HFONT font) {
    HGDIOBJ previous = SelectObject(screen, font);
    bool all = true;
    for (HWND control = GetWindow(window_, GW_CHILD); control && all;
         control = GetWindow(control, GW_HWNDNEXT)) {
      wchar_t text[256] = {};
      const int length = GetWindowTextW(control, text, 256);
      // A button needs room for its frame in addition to its text.
      const bool button =
          std::find(buttons_.begin(), buttons_.end(), GetDlgCtrlID(control)) != buttons_.end();
      if (length == 0 || !(GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE)) continue;
      RECT needed{0, 0, 0, 0};
      DrawTextW(screen, text, length, &needed, DT_CALCRECT | DT_SINGLELINE);
      RECT own;
      GetClientRect(control, &own);
      // A false result also ends the loop at the first control that does not fit.
      all = needed.right + (button ? kButtonMargin : 0) <= own.right;
    }
    SelectObject(screen, previous);
    return all;
  };
  int pixels = face.lfHeight < 0 ? -face.lfHeight : face.lfHeight;
  HFONT fitted = nullptr;
  for (; pixels >= kSmallestPixels; --pixels) {
    face.lfHeight = -pixels;
    if (fitted) DeleteObject(fitted);
    fitted = CreateFontIndirectW(&face);
    // At 8 pixels the font is kept whether or not the text fits.
    if (pixels == kSmallestPixels || fits(fitted)) break;
  }
  ReleaseDC(nullptr, screen);
  // No font is made when the starting height is already below 8 pixels, and then the current font
  // stays.
  if (!fitted) return;
  DeleteObject(font_);
  font_ = fitted;
  for (HWND control = GetWindow(window_, GW_CHILD); control;
       control = GetWindow(control, GW_HWNDNEXT)) {
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  }
}

void Win32Dialog::SetTitle(std::string_view title) {
  SetWindowTextW(window_, WideFromUtf8(title).c_str());
}

void Win32Dialog::SetIcon(HICON icon) {
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
}

void Win32Dialog::SetClientSize(Size size) {
  RECT frame{0, 0, Scaled(size.width), Scaled(size.height)};
  // Enlarges the client rectangle by the frame and caption that the current styles add.
  AdjustWindowRectEx(&frame, style_, FALSE, exStyle_);
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Dialog::SetBackground(Colour colour) {
  if (background_) DeleteObject(background_);
  backgroundColour_ = ToColorRef(colour);
  // The brush paints WM_ERASEBKGND and static controls, and the colour serves as the text
  // background of labels.
  background_ = CreateSolidBrush(backgroundColour_);
  InvalidateRect(window_, nullptr, TRUE);
}

void Win32Dialog::SetFieldBackground(Colour colour) {
  if (fieldBackground_) DeleteObject(fieldBackground_);
  fieldColour_ = ToColorRef(colour);
  // Used for the backgrounds of edit and list box controls; until it is set, they keep the default
  // colours.
  fieldBackground_ = CreateSolidBrush(fieldColour_);
  InvalidateRect(window_, nullptr, TRUE);
}

int Win32Dialog::TextWidth(std::string_view text) const {
  const std::wstring wide = WideFromUtf8(text);
  HDC screen = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(screen, font_);
  RECT needed{0, 0, 0, 0};
  DrawTextW(screen, wide.c_str(), static_cast<int>(wide.size()), &needed,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  if (!scaled_) return needed.right;
  // Converts back to layout units, rounding up: 151 pixels at 144 dpi gives (151*96+143)/144 =
  // 101.
  return (needed.right * 96 + dotsPerInch_ - 1) / dotsPerInch_;
}

HWND Win32Dialog::Child(int id, const wchar_t* controlClass, DWORD style, Rect rect,
                        DWORD exStyle) {
  // A control that already exists with this id is reused and only moved; the class and style from
  // its first call stay.
  HWND control = Control(id);
  if (!control) {
    control = CreateWindowExW(exStyle, controlClass, L"", WS_CHILD | style, 0, 0, 0, 0, window_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
    if (font_) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  }
  SetWindowPos(control, nullptr, Scaled(rect.left), Scaled(rect.top), Scaled(rect.width),
               Scaled(rect.height), SWP_NOZORDER | SWP_NOACTIVATE);
  return control;
}

void Win32Dialog::Label(int id, Rect rect, std::string_view text, Colour colour, bool visible) {
  HWND label = Child(id, L"STATIC", SS_LEFT, rect);
  SetWindowTextW(label, WideFromUtf8(text).c_str());
  // WM_CTLCOLORSTATIC looks this up to colour the label's text.
  labelColours_[id] = ToColorRef(colour);
  ShowWindow(label, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32Dialog::WrappedLabel(int id, Rect rect, std::string_view text, Colour colour) {
  HWND label = Child(id, L"STATIC", SS_CENTER | SS_NOPREFIX | WS_VISIBLE, rect);
  SetWindowTextW(label, WideFromUtf8(text).c_str());
  labelColours_[id] = ToColorRef(colour);
}

void Win32Dialog::Picture(int id, Rect rect, HICON icon) {
  HWND picture = Child(id, L"STATIC", SS_ICON | SS_REALSIZECONTROL | WS_VISIBLE, rect);
  SendMessageW(picture, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
}

void Win32Dialog::Button(int id, Rect rect, std::string_view text, bool isDefault) {
  HWND button =
      Child(id, L"BUTTON", WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
            rect);
  SetWindowTextW(button, WideFromUtf8(text).c_str());
  // Only the latest default button is remembered, and DM_GETDEFID reports it.
  if (isDefault) defaultButton_ = id;
  // Recorded once, so that FitFont can give buttons their margin.
  if (std::find(buttons_.begin(), buttons_.end(), id) == buttons_.end()) buttons_.push_back(id);
}

void Win32Dialog::PictureButton(int id, Rect rect, std::string_view text) {
  // Owner-drawn, so its look comes from onDrawItem through WM_DRAWITEM.
  HWND button = Child(id, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, rect);
  SetWindowTextW(button, WideFromUtf8(text).c_str());
  if (std::find(buttons_.begin(), buttons_.end(), id) == buttons_.end()) buttons_.push_back(id);
}

void Win32Dialog::SetTopMost(bool topMost) {
  SetWindowPos(window_, topMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

Size Win32Dialog::FrameSize() const {
  RECT frame;
  GetWindowRect(window_, &frame);
  return {frame.right - frame.left, frame.bottom - frame.top};
}

void Win32Dialog::MoveTo(Point topLeft) {
  SetWindowPos(window_, nullptr, topLeft.x, topLeft.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32Dialog::CentreOverOwner() {
  RECT area;
  // The work area leaves out the task bar; a dialog with no owner centres on the work area.
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  RECT over = area;
  if (owner_) GetWindowRect(owner_, &over);
  const Size frame = FrameSize();
  const int left = over.left + (over.right - over.left - frame.width) / 2;
  const int top = over.top + (over.bottom - over.top - frame.height) / 2;
  // Clamped so that the frame stays inside the work area; a frame wider or taller than the area
  // aligns to its left or top edge.
  MoveTo({std::clamp(
              left, static_cast<int>(area.left),
              std::max(static_cast<int>(area.left), static_cast<int>(area.right) - frame.width)),
          std::clamp(
              top, static_cast<int>(area.top),
              std::max(static_cast<int>(area.top), static_cast<int>(area.bottom) - frame.height))});
}

Rect Win32Dialog::ScreenRect(int id) const {
  RECT rect;
  GetWindowRect(Control(id), &rect);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void Win32Dialog::ShowModal(int focus) {
  shown_ = true;
  // With the owner disabled, input reaches only the dialog; End enables the owner again.
  if (owner_) EnableWindow(owner_, FALSE);
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  BringToFront();
  if (HWND control = Control(focus)) SetFocus(control);
  if (onShown) onShown();
  MSG message;
  while (shown_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT. The dialog ends and posts WM_QUIT again with its exit
    // code, so that the enclosing loop sees it as well.
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      End();
      break;
    }
    if (got < 0) break;
    // IsDialogMessageW gives Tab, the arrow keys and Enter their dialog meaning, asking
    // DM_GETDEFID for the default button.
    if (!IsDialogMessageW(window_, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

void Win32Dialog::End() {
  if (!shown_) return;
  shown_ = false;
  // The owner comes back before the dialog goes, so that it takes the activation.
  if (owner_) EnableWindow(owner_, TRUE);
  ShowWindow(window_, SW_HIDE);
  // Wakes the modal loop when the end came from outside its messages.
  PostMessageW(window_, WM_NULL, 0, 0);
}

void Win32Dialog::BringToFront() {
  SetForegroundWindow(window_);
  BringWindowToTop(window_);
}

LRESULT CALLBACK Win32Dialog::Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* dialog = reinterpret_cast<Win32Dialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return dialog ? dialog->Handle(message, w, l) : DefWindowProcW(window, message, w, l);
}

LRESULT Win32Dialog::Handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      // Escape arrives as IDCANCEL, which is no control of ours: it does nothing.
      if (!Control(LOWORD(w))) return 0;
      // A click goes to onClick; any other notification code goes with its id to onCommand.
      if (HIWORD(w) == BN_CLICKED) {
        if (onClick) onClick(LOWORD(w));
      } else if (onCommand) {
        onCommand(LOWORD(w), HIWORD(w));
      }
      return 0;
    case WM_NOTIFY:
      return onNotify ? onNotify(*reinterpret_cast<const NMHDR*>(l)) : 0;
    case WM_DRAWITEM:
      if (onDrawItem) onDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(l));
      // TRUE tells the system that the item has been drawn.
      return TRUE;
    case DM_GETDEFID:
      // Answers with the default button's id flagged DC_HASDEFID, or 0 when there is none, so that
      // Enter presses that button.
      return defaultButton_ ? MAKELRESULT(defaultButton_, DC_HASDEFID) : 0;
    case WM_CLOSE:
      // Returning 0 without destroying the window leaves closing to onClose; a dialog without a
      // system menu ignores the request.
      if ((style_ & WS_SYSMENU) && onClose) onClose();
      return 0;
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(window_, &client);
      FillRect(reinterpret_cast<HDC>(w), &client, background_);
      if (onPaintBackground) onPaintBackground(reinterpret_cast<HDC>(w));
      return 1;
    }
    case WM_CTLCOLORSTATIC: {
      auto device = reinterpret_cast<HDC>(w);
      const auto colour = labelColours_.find(GetDlgCtrlID(reinterpret_cast<HWND>(l)));
      // Labels without a recorded colour get black text; the returned brush paints the rest of the
      // control.
      SetTextColor(device, colour != labelColours_.end() ? colour->second : 0);
      SetBkColor(device, backgroundColour_);
      return reinterpret_cast<LRESULT>(background_);
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      // Without a field brush, the default procedure chooses the colours.
      if (!fieldBackground_) return DefWindowProcW(window_, message, w, l);
      SetBkColor(reinterpret_cast<HDC>(w), fieldColour_);
      return reinterpret_cast<LRESULT>(fieldBackground_);
    case WM_CTLCOLORBTN:
      // Buttons get the dialog background around them.
      return reinterpret_cast<LRESULT>(background_);
    default:
      return DefWindowProcW(window_, message, w, l);
  }
}

}  // namespace sv
