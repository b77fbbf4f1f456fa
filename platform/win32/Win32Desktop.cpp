/*
 * Answers the desktop's queries from Win32: screen metrics, memory load and program icons taken
 * from the executables. Render draws an icon twice, once on black and once on white. It recovers
 * each pixel's alpha from the difference between the two and undoes the premultiplication of the
 * black drawing to get the straight colour.
 */
#include "Win32Desktop.h"

#include <windows.h>
// clang-format off: shellapi.h needs windows.h first.
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cmath>
#include <vector>

#include "WideText.h"

namespace sv {

namespace {

// The icon drawn at `pixels` square; the alpha comes from drawing it on black and on white,
// which works alike for icons with an alpha channel and for those with a mask only.
std::optional<IconImage> Render(HICON icon, int pixels, double pixelRatio) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = pixels;
  info.bmiHeader.biHeight = -pixels;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const HDC screen = GetDC(nullptr);
  // Drawing goes into a memory DC compatible with the screen; the screen DC is needed only to
  // create it and is released at once.
  const HDC canvas = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  std::vector<std::uint32_t> onBlack;
  std::vector<std::uint32_t> onWhite;
  for (auto* pixelsOut : {&onBlack, &onWhite}) {
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(canvas, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A bitmap that cannot be made leaves its vector empty, and then Render returns nothing.
    if (bitmap == nullptr) continue;
    const HGDIOBJ previous = SelectObject(canvas, bitmap);
    const RECT all{0, 0, pixels, pixels};
    FillRect(
        canvas, &all,
        static_cast<HBRUSH>(GetStockObject(pixelsOut == &onBlack ? BLACK_BRUSH : WHITE_BRUSH)));
    DrawIconEx(canvas, 0, 0, icon, pixels, pixels, 0, nullptr, DI_NORMAL);
    // Makes sure GDI has finished drawing before the bits are read directly.
    GdiFlush();
    const auto* drawn = static_cast<const std::uint32_t*>(bits);
    pixelsOut->assign(drawn, drawn + static_cast<std::size_t>(pixels) * pixels);
    // The bitmap is swapped back out before it is deleted, because a bitmap still selected into a
    // DC cannot be deleted.
    SelectObject(canvas, previous);
    DeleteObject(bitmap);
  }
  DeleteDC(canvas);
  if (onBlack.empty() || onWhite.empty()) return std::nullopt;

  IconImage image;
  image.width = image.height = pixels;
  image.pixelRatio = pixelRatio;
  image.argb.resize(onBlack.size());
  for (std::size_t i = 0; i < onBlack.size(); ++i) {
    const std::uint32_t black = onBlack[i];
    const std::uint32_t white = onWhite[i];
    // How much of the white shows through, by the green channel.
    const int through =
        static_cast<int>((white >> 8) & 0xFF) - static_cast<int>((black >> 8) & 0xFF);
    // E.g. green 0 on black and 255 on white gives through 255 and alpha 0; equal greens give
    // alpha 255.
    const int alpha = std::clamp(255 - through, 0, 255);
    std::uint32_t colour = 0;
    if (alpha > 0) {
      // On black the colour is premultiplied by the alpha: undo that.
      for (int shift : {16, 8, 0}) {
        const int premultiplied = static_cast<int>((black >> shift) & 0xFF);
        // Rounded division by alpha, capped at 255: a premultiplied 64 at alpha 128 becomes
        // (64*255+64)/128 = 128.
        const int channel = std::min(255, (premultiplied * 255 + alpha / 2) / alpha);
        colour |= static_cast<std::uint32_t>(channel) << shift;
      }
    }
    image.argb[i] = static_cast<std::uint32_t>(alpha) << 24 | colour;
  }
  return image;
}

}  // namespace

ScreenSize Win32Desktop::Screen() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

double Win32Desktop::DotsPerInch() {
  const HDC screen = GetDC(nullptr);
  // Falls back to 96, the logical inch, when there is no screen DC or no positive reading.
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

double Win32Desktop::PixelRatio() { return DotsPerInch() / 96.0; }

void Win32Desktop::Beep() { MessageBeep(MB_OK); }

MemoryStatus Win32Desktop::Memory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return {};
  return {status.ullTotalPhys, static_cast<int>(status.dwMemoryLoad)};
}

std::optional<IconImage> Win32Desktop::ProgramIcon(std::string_view path, int size,
                                                   double pixelRatio) {
  const std::wstring widePath = WideFromUtf8(path);
  DWORD binaryType = 0;
  // GetBinaryTypeW fails for anything that is not an executable, which then gets no icon.
  if (path.empty() || !GetBinaryTypeW(widePath.c_str(), &binaryType)) return std::nullopt;
  // The requested size times the pixel ratio, rounded up: 16 at a ratio of 1.25 gives 20 pixels.
  const int pixels = static_cast<int>(std::ceil(size * pixelRatio));
  if (pixels <= 0) return std::nullopt;
  HICON large = nullptr;
  ExtractIconExW(widePath.c_str(), 0, &large, nullptr, 1);
  // The generic icon from LoadIconW is shared and is not destroyed; only the extracted icon is.
  const HICON icon = large != nullptr ? large : LoadIconW(nullptr, IDI_APPLICATION);
  auto image = icon != nullptr ? Render(icon, pixels, pixelRatio) : std::nullopt;
  if (large != nullptr) DestroyIcon(large);
  return image;
}

}  // namespace sv
