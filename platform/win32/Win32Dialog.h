#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "Geometry.h"

namespace sv {

// A fixed-size window of labels, pictures and buttons in the desktop's message font: the
// programs' small dialogs and the setup tool's windows. Laid out in pixels at 96 dots per inch
// and scaled to the screen's, or in the screen's pixels when `scaled` is false. It has a title
// and no maximise button; by default no close box or minimise button either. Escape never
// closes it; the system's close only asks `onClose` (when the frame has a close box), and its
// buttons (through `onClick`) and End() end it. Shown modally: ShowModal() runs the thread's
// messages, so the agent's timer keeps ticking, until End().
class Win32Dialog {
 public:
  enum class TitleButtons { None, Close, CloseAndMinimise };

  explicit Win32Dialog(bool scaled = true, TitleButtons buttons = TitleButtons::None);
  ~Win32Dialog();
  Win32Dialog(const Win32Dialog&) = delete;
  Win32Dialog& operator=(const Win32Dialog&) = delete;

  void SetTitle(std::string_view title);
  void SetIcon(HICON icon);
  void SetClientSize(Size size);
  void SetBackground(Colour colour);
  // The controls' font from now on, by face and points; the desktop's message font before.
  void SetFont(std::wstring_view face, int points);
  // Gives every control the largest font, from the one set down to 8 pixels, at which the text
  // of each visible label and button fits its width: the layout is kept and the font made to
  // fit it (a face the system substitutes may be wider than the one the layout was made for).
  void FitFont();
  // The controls, each made on its first call with its `id` and moved and changed on later ones.
  void Label(int id, Rect rect, std::string_view text, Colour colour = {}, bool visible = true);
  // A label whose text is centred and wrapped at word ends.
  void WrappedLabel(int id, Rect rect, std::string_view text, Colour colour = {});
  void Picture(int id, Rect rect, HICON icon);
  void Button(int id, Rect rect, std::string_view text, bool isDefault = false);
  // A button that `onDrawItem` draws.
  void PictureButton(int id, Rect rect, std::string_view text);
  // Any other control of the system's classes, or a window class of the program's own.
  HWND Child(int id, const wchar_t* controlClass, DWORD style, Rect rect, DWORD exStyle = 0);
  // The background of edit boxes and lists.
  void SetFieldBackground(Colour colour);
  // The width of `text` on one line in the controls' font, in layout pixels, rounded up.
  int TextWidth(std::string_view text) const;
  void SetTopMost(bool topMost);

  Size FrameSize() const;
  void MoveTo(Point topLeft);
  // Places the window in the centre of its owner's frame, or of the screen's work area without
  // an owner, kept inside the work area.
  void CentreOverOwner();
  // Shows the window with the focus on control `focus` and returns once End() was called;
  // `onShown` runs once the window stands on the screen. A WM_QUIT that arrives meanwhile ends
  // it too and is left for the caller's loop.
  void ShowModal(int focus);
  void End();
  bool Shown() const { return shown_; }
  void BringToFront();

  HWND Handle() const { return window_; }
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  // A control's rectangle on the screen.
  Rect ScreenRect(int id) const;
  // A length of the layout in this screen's pixels.
  int Scaled(int layoutPixels) const;
  int DotsPerInch() const { return dotsPerInch_; }
  // The controls' font.
  HFONT Font() const { return font_; }
  // Disables `owner` while the dialog is shown, as an application-modal window does.
  void SetOwner(HWND owner) { owner_ = owner; }

  std::function<void(int id)> onClick;
  // A control's other notifications (a list's choice, an edit box's change).
  std::function<void(int id, int code)> onCommand;
  std::function<LRESULT(const NMHDR& header)> onNotify;
  std::function<void(const DRAWITEMSTRUCT& item)> onDrawItem;
  // Draws on the background once it is filled with its colour.
  std::function<void(HDC device)> onPaintBackground;
  // The system's close (the close box, Alt+F4) on a frame with a close box.
  std::function<void()> onClose;
  std::function<void()> onShown;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l);
  LRESULT Handle(UINT message, WPARAM w, LPARAM l);

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  LOGFONTW fontFace_{};
  HBRUSH background_ = nullptr;
  COLORREF backgroundColour_ = 0;
  HBRUSH fieldBackground_ = nullptr;
  COLORREF fieldColour_ = 0;
  int dotsPerInch_ = 96;
  bool scaled_ = true;
  DWORD style_ = 0;
  DWORD exStyle_ = 0;
  HWND owner_ = nullptr;
  int defaultButton_ = 0;
  std::map<int, COLORREF> labelColours_;
  std::vector<int> buttons_;
  bool shown_ = false;
};

}  // namespace sv
