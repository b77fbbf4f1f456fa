#include "Win32Desktop.h"

#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "WideText.h"

namespace sv {

namespace {

int ScreenDotsPerInch() {
  HDC screen = GetDC(nullptr);
  const int dotsPerInch = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dotsPerInch > 0 ? dotsPerInch : 96;
}

bool IsExecutablePath(const std::wstring& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::wstring extension = std::filesystem::path(path).extension().wstring();
  std::transform(extension.begin(), extension.end(), extension.begin(), towlower);
  return extension == L".exe";
}

}  // namespace

ScreenSize Win32Desktop::Screen() {
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

double Win32Desktop::DotsPerInch() { return ScreenDotsPerInch(); }

double Win32Desktop::PixelRatio() { return ScreenDotsPerInch() / 96.0; }

void Win32Desktop::Beep() { MessageBeep(MB_OK); }

MemoryStatus Win32Desktop::Memory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return {0, 100};
  return {status.ullTotalPhys, static_cast<int>(status.dwMemoryLoad)};
}

std::optional<IconImage> IconPixels(HICON icon, int pixels) {
  if (!icon || pixels <= 0) return std::nullopt;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = pixels;
  info.bmiHeader.biHeight = -pixels;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HDC device = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HBITMAP bitmap = CreateDIBSection(device, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!device || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (device) DeleteDC(device);
    return std::nullopt;
  }
  HGDIOBJ previous = SelectObject(device, bitmap);
  const bool drawn = DrawIconEx(device, 0, 0, icon, pixels, pixels, 0, nullptr, DI_NORMAL);
  GdiFlush();
  std::optional<IconImage> image;
  if (drawn) {
    const auto* drawnPixels = static_cast<const std::uint32_t*>(bits);
    image = IconImage{pixels, pixels, {drawnPixels, drawnPixels + pixels * pixels}, 1};
    // DrawIconEx blends premultiplied colour and leaves the alpha of an icon without one 0.
    const bool anyAlpha = std::any_of(image->argb.begin(), image->argb.end(),
                                      [](std::uint32_t pixel) { return (pixel >> 24) != 0; });
    for (std::uint32_t& pixel : image->argb) {
      const std::uint32_t alpha = anyAlpha ? pixel >> 24 : 0xFF;
      if (alpha == 0) {
        pixel = 0;
        continue;
      }
      const auto unmultiply = [alpha](std::uint32_t channel) {
        return std::min<std::uint32_t>(255, channel * 255 / alpha);
      };
      pixel = alpha << 24 | unmultiply(pixel >> 16 & 0xFF) << 16 |
              unmultiply(pixel >> 8 & 0xFF) << 8 | unmultiply(pixel & 0xFF);
    }
  }
  SelectObject(device, previous);
  DeleteObject(bitmap);
  DeleteDC(device);
  return image;
}

std::optional<IconImage> Win32Desktop::ProgramIcon(std::string_view path, int size,
                                                   double pixelRatio) {
  const std::wstring wide = WideFromUtf8(path);
  if (!IsExecutablePath(wide)) return std::nullopt;
  const int pixels = static_cast<int>(std::ceil(size * pixelRatio));
  HICON icon = nullptr;
  // The large icon is 32 pixels; the small one 16: the nearer of the two is scaled.
  HICON large = nullptr;
  HICON small = nullptr;
  if (ExtractIconExW(wide.c_str(), 0, &large, &small, 1) > 0) {
    icon = pixels > 20 ? (large ? large : small) : (small ? small : large);
  }
  std::optional<IconImage> image =
      IconPixels(icon ? icon : LoadIconW(nullptr, IDI_APPLICATION), pixels);
  if (large) DestroyIcon(large);
  if (small) DestroyIcon(small);
  if (image) image->pixelRatio = pixelRatio;
  return image;
}

}  // namespace sv
