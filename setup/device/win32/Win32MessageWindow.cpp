/*
 * Measures message text in the dialog's font and titles in the desktop's caption font, and shows a
 * modal message box laid out from the MessageLayout it is given. Each measuring method makes and
 * deletes its own font, and ShowModal builds a fresh dialog on every call, so the calls need no
 * order.
 */
#include "Win32MessageWindow.h"

#include "WideText.h"
#include "Win32Dialog.h"

namespace sv {

namespace {

constexpr wchar_t kFontFace[] = L"MS Sans Serif";
constexpr int kFontPoints = 8;

// The size of `text` drawn in `font` on the screen, wrapped only at its line ends.
Size TextSize(HFONT font, std::string_view text) {
  // There is no wrapping: DT_CALCRECT on an empty rect gives the widest line's width and the
  // height of all the lines.
  HDC screen = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(screen, font);
  const std::wstring wide = WideFromUtf8(text);
  RECT bounds{0, 0, 0, 0};
  DrawTextW(screen, wide.c_str(), static_cast<int>(wide.size()), &bounds,
            DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
  SelectObject(screen, previous);
  ReleaseDC(nullptr, screen);
  return {bounds.right - bounds.left, bounds.bottom - bounds.top};
}

// The caller must delete the font; at 96 dpi its height is -11.
HFONT MessageFont() {
  HDC screen = GetDC(nullptr);
  const int dotsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  LOGFONTW font{};
  font.lfHeight = -MulDiv(kFontPoints, dotsPerInch, 72);
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(font.lfFaceName, kFontFace, LF_FACESIZE);
  return CreateFontIndirectW(&font);
}

}  // namespace

Size Win32MessageWindow::LabelSize(std::string_view text) {
  HFONT font = MessageFont();
  const Size size = TextSize(font, text);
  DeleteObject(font);
  return size;
}

int Win32MessageWindow::TitleWidth(std::string_view title) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT caption = CreateFontIndirectW(&metrics.lfCaptionFont);
  const int text = TextSize(caption, title).width;
  DeleteObject(caption);
  // The total is the text plus the small icon, four fixed-frame widths and one caption button's
  // width.
  return text + GetSystemMetrics(SM_CXSMICON) + 4 * GetSystemMetrics(SM_CXFIXEDFRAME) +
         GetSystemMetrics(SM_CXSIZE);
}

void Win32MessageWindow::ShowModal(std::string_view title, std::string_view text,
                                   const MessageLayout& layout) {
  Win32Dialog dialog(false);
  dialog.SetFont(kFontFace, kFontPoints);
  dialog.SetTitle(title);
  dialog.SetClientSize(layout.window);
  dialog.Label(kLblMessage, layout.label, text);
  dialog.Button(kCmdOk, layout.button, "Ok", true);
  dialog.SetOwner(GetActiveWindow());
  // The layout centres the client area; the frame goes in the centre instead.
  RECT client{0, 0, layout.window.width, layout.window.height};
  const Size frame = dialog.FrameSize();
  dialog.MoveTo({layout.topLeft.x - (frame.width - client.right) / 2,
                 layout.topLeft.y - (frame.height - client.bottom) / 2});
  // The lambdas hold a reference to the local dialog, which lives until ShowModal returns.
  dialog.onClick = [&dialog](int id) {
    if (id == kCmdOk) dialog.End();
  };
  dialog.onShown = [this, &dialog] {
    if (onShown) onShown(dialog.Handle());
  };
  dialog.ShowModal(kCmdOk);
}

}  // namespace sv
