/*
 * Paints the setup pictures with GDI for the Win32 window: background frames and labels,
 * owner-drawn buttons, slot face plates, icons, and the speed track and knob. The background,
 * track and knob scale design coordinates from 96 dpi to the device's dots per inch. Each function
 * creates the pens, brushes, regions and fonts it needs and selects them into the device context.
 * It selects the previous objects back before deleting its own, because GDI objects must not be
 * deleted while selected. Rounded plates and the knob are filled by clipping a gradient to a
 * region and then outlining that region.
 */
#include "SetupPainting.h"

#include <array>
#include <vector>

namespace sv {

namespace {

constexpr COLORREF kFrameLine = RGB(138, 160, 184);
constexpr COLORREF kFrameTitle = RGB(31, 59, 99);
constexpr COLORREF kButtonEdge = RGB(110, 128, 150);
constexpr COLORREF kButtonText = RGB(20, 30, 45);
constexpr COLORREF kIconBoxGrey = RGB(190, 190, 190);

struct Frame {
  const wchar_t* title;
  RECT rect;  // right and bottom inside the frame, as the design gives them
};

// Because these right and bottom values are the frame's inner edges, the drawing code adds 1 to
// reach GDI's exclusive edges.
constexpr std::array<Frame, 5> kFrames = {{
    {L"Application 1", {13, 22, 502, 122}},
    {L"Application 2", {13, 132, 502, 231}},
    {L"Application 3", {13, 241, 502, 340}},
    {L"Mouse Movement", {13, 376, 243, 445}},
    {L"Command Editor", {272, 376, 502, 445}},
}};

// The tick marks' places on the track, under the knob's tip at each speed.
constexpr std::array<int, 10> kTicks = {7, 17, 28, 38, 49, 59, 70, 80, 91, 101};

// MulDiv multiplies, then divides with rounding. For example, 12 at 144 dpi gives 18, and 7 at 144
// dpi gives 10.5, which rounds to 11.
int Scale(int pixels, int dotsPerInch) { return MulDiv(pixels, dotsPerInch, 96); }

RECT Scale(RECT rect, int dotsPerInch) {
  return {Scale(rect.left, dotsPerInch), Scale(rect.top, dotsPerInch),
          Scale(rect.right, dotsPerInch), Scale(rect.bottom, dotsPerInch)};
}

// TRIVERTEX channels are 16 bits, so each 8-bit channel is shifted into the high byte (255 becomes
// 0xFF00). Alpha is left at 0.
TRIVERTEX Vertex(LONG x, LONG y, COLORREF colour) {
  return {x,
          y,
          static_cast<COLOR16>(GetRValue(colour) << 8),
          static_cast<COLOR16>(GetGValue(colour) << 8),
          static_cast<COLOR16>(GetBValue(colour) << 8),
          0};
}

// A gradient from `top` to `bottom` (or left to right) over `rect`.
void Gradient(HDC device, RECT rect, COLORREF from, COLORREF to, bool vertical = true) {
  // Two corner vertices and one GRADIENT_RECT pairing them cover the whole rectangle, graded from
  // the first colour to the second.
  TRIVERTEX corners[2] = {Vertex(rect.left, rect.top, from), Vertex(rect.right, rect.bottom, to)};
  GRADIENT_RECT whole{0, 1};
  GradientFill(device, corners, 2, &whole, 1,
               vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
}

// A rounded plate: the gradient inside, a one-pixel edge around.
void RoundedPlate(HDC device, RECT rect, COLORREF top, COLORREF bottom, COLORREF edge, int radius) {
  // The fill region reaches right+1 and bottom+1 because region edges on those sides are
  // exclusive. CreateRoundRectRgn takes the corner ellipse's size, which is twice the radius.
  HRGN plate = CreateRoundRectRgn(rect.left, rect.top, rect.right + 1, rect.bottom + 1, 2 * radius,
                                  2 * radius);
  // SaveDC and RestoreDC put the previous clip region back, so the clip applies to this gradient
  // only.
  SaveDC(device);
  ExtSelectClipRgn(device, plate, RGN_AND);
  Gradient(device, rect, top, bottom);
  RestoreDC(device, -1);
  HBRUSH edgeBrush = CreateSolidBrush(edge);
  // The edge gets its own region, one pixel narrower and shorter than the fill's, and FrameRgn
  // draws it one pixel thick.
  HRGN outline =
      CreateRoundRectRgn(rect.left, rect.top, rect.right, rect.bottom, 2 * radius, 2 * radius);
  FrameRgn(device, outline, edgeBrush, 1, 1);
  DeleteObject(outline);
  DeleteObject(edgeBrush);
  DeleteObject(plate);
}

// Copies the font's LOGFONTW and changes only the weight. The caller owns the new font and must
// delete it.
HFONT BoldOf(HFONT font) {
  LOGFONTW face{};
  GetObjectW(font, sizeof face, &face);
  face.lfWeight = FW_BOLD;
  return CreateFontIndirectW(&face);
}

}  // namespace

void PaintSetupBackground(HDC device, HFONT font, int dotsPerInch) {
  HFONT bold = BoldOf(font);
  HGDIOBJ previousFont = SelectObject(device, bold);
  HPEN line = CreatePen(PS_SOLID, 1, kFrameLine);
  HGDIOBJ previousPen = SelectObject(device, line);
  HBRUSH titleBack = CreateSolidBrush(RGB(230, 236, 242));
  // The text background is transparent because each title box is filled separately first.
  SetBkMode(device, TRANSPARENT);
  for (const auto& frame : kFrames) {
    const RECT box = Scale(frame.rect, dotsPerInch);
    // The null brush means the rounded frame is only outlined, and its inside is left unpainted.
    HGDIOBJ previousBrush = SelectObject(device, GetStockObject(NULL_BRUSH));
    const int round = Scale(12, dotsPerInch);
    // The corner ellipse is 12 design pixels across, which is a 6-pixel radius.
    RoundRect(device, box.left, box.top, box.right + 1, box.bottom + 1, round, round);
    SelectObject(device, previousBrush);
    RECT title{0, 0, 0, 0};
    // With DT_CALCRECT, DrawTextW only measures. Starting from a zero rect, it sets right to the
    // text's width and bottom to its height, and draws nothing.
    DrawTextW(device, frame.title, -1, &title, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const int height = title.bottom;
    title.left = box.left + Scale(10, dotsPerInch);
    // At this point right still holds the measured width, so the box is that width plus 8 scaled
    // pixels. This is why left must be set before right.
    title.right = title.left + title.right + Scale(8, dotsPerInch);
    // The title straddles the frame's top edge, half its height above the line and half below.
    title.top = box.top - height / 2;
    title.bottom = title.top + height;
    FillRect(device, &title, titleBack);
    SetTextColor(device, kFrameTitle);
    DrawTextW(device, frame.title, -1, &title,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  // The labels go back to the caller's regular-weight font.
  SelectObject(device, font);
  RECT slow = Scale({20, 400, 70, 420}, dotsPerInch);
  DrawTextW(device, L"Slow", -1, &slow, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  RECT fast = Scale({188, 400, 238, 420}, dotsPerInch);
  DrawTextW(device, L"Fast", -1, &fast, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  // The previous font and pen are selected back before the created objects are deleted.
  SelectObject(device, previousFont);
  SelectObject(device, previousPen);
  DeleteObject(titleBack);
  DeleteObject(line);
  DeleteObject(bold);
}

void PaintButton(HDC device, RECT rect, std::wstring_view caption, HFONT font, bool pressed,
                 bool focused) {
  if (pressed) {
    RoundedPlate(device, rect, RGB(176, 192, 210), RGB(228, 234, 241), kButtonEdge, 5);
  } else {
    RoundedPlate(device, rect, RGB(253, 254, 255), RGB(198, 211, 225), kButtonEdge, 5);
  }
  RECT room = rect;
  // The text room is 2 pixels in from the sides and 1 from the top and bottom. Pressing shifts it
  // one pixel right and down, so the caption looks pushed in.
  InflateRect(&room, -2, -1);
  if (pressed) OffsetRect(&room, 1, 1);
  HGDIOBJ previous = SelectObject(device, font);
  SetBkMode(device, TRANSPARENT);
  SetTextColor(device, kButtonText);
  DrawTextW(device, caption.data(), static_cast<int>(caption.size()), &room,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(device, previous);
  if (focused) {
    RECT focus = rect;
    // The focus rectangle sits 3 pixels inside the plate's edge.
    InflateRect(&focus, -3, -3);
    DrawFocusRect(device, &focus);
  }
}

void PaintPictureButton(const DRAWITEMSTRUCT& item, Colour background) {
  RECT rect = item.rcItem;
  // The whole item is filled with the background colour first, so the corners outside the rounded
  // plate show that colour.
  HBRUSH brush = CreateSolidBrush(RGB(background.red, background.green, background.blue));
  FillRect(item.hDC, &rect, brush);
  DeleteObject(brush);
  wchar_t caption[64] = {};
  // GetWindowTextW copies at most 63 characters plus the terminator and returns the count copied,
  // which becomes the view's length.
  const int length = GetWindowTextW(item.hwndItem, caption, 64);
  PaintButton(item.hDC, rect, std::wstring_view(caption, static_cast<std::size_t>(length)),
              reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)),
              (item.itemState & ODS_SELECTED) != 0, (item.itemState & ODS_FOCUS) != 0);
}

void PaintFacePlate(HDC device, RECT rect, bool iconFace, bool pressed) {
  const COLORREF edge = pressed ? RGB(90, 90, 90) : RGB(150, 150, 150);
  if (iconFace) {
    // The icon face is flat grey: the same colour at both ends of the gradient, darker when
    // pressed.
    const COLORREF grey = pressed ? RGB(165, 165, 165) : kIconBoxGrey;
    RoundedPlate(device, rect, grey, grey, edge, 6);
  } else if (pressed) {
    RoundedPlate(device, rect, RGB(170, 170, 170), RGB(225, 225, 225), edge, 6);
  } else {
    RoundedPlate(device, rect, RGB(246, 246, 246), RGB(186, 186, 186), edge, 6);
  }
}

void PaintIcon(HDC device, RECT box, const IconImage& icon) {
  HBRUSH grey = CreateSolidBrush(kIconBoxGrey);
  FillRect(device, &box, grey);
  DeleteObject(grey);
  // Unless the pixel count equals width times height, only the grey box is drawn.
  if (icon.width <= 0 || icon.height <= 0 ||
      icon.argb.size() != static_cast<std::size_t>(icon.width) * icon.height) {
    return;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = icon.width;
  info.bmiHeader.biHeight = -icon.height;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(device, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // If the bitmap cannot be made, the grey box alone stays.
  if (!bitmap) return;
  // AlphaBlend takes its colours premultiplied by their alpha.
  auto* pixels = static_cast<std::uint32_t*>(bits);
  for (std::size_t i = 0; i < icon.argb.size(); ++i) {
    const std::uint32_t argb = icon.argb[i];
    const std::uint32_t alpha = argb >> 24;
    // For example, red 200 at alpha 128 becomes 200*128/255, which is 100 after integer division.
    const auto channel = [&](int shift) { return ((argb >> shift) & 0xFF) * alpha / 255; };
    pixels[i] = (alpha << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
  }
  HDC memory = CreateCompatibleDC(device);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // HALFTONE is set for when the box and the icon differ in size and AlphaBlend has to stretch the
  // bitmap.
  SetStretchBltMode(device, HALFTONE);
  AlphaBlend(device, box.left, box.top, box.right - box.left, box.bottom - box.top, memory, 0, 0,
             icon.width, icon.height, blend);
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(bitmap);
}

void PaintSpeedTrack(HDC device, RECT rect, bool border, int dotsPerInch) {
  if (border) {
    HBRUSH edge = CreateSolidBrush(kButtonEdge);
    // FrameRect draws a one-pixel border just inside `rect`, using a brush rather than a pen.
    FrameRect(device, &rect, edge);
    DeleteObject(edge);
  }
  // Each segment creates, selects and deletes its own pen. Coordinates are design offsets from the
  // rect's top-left corner, scaled.
  const auto line = [&](COLORREF colour, int x1, int y1, int x2, int y2) {
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ previous = SelectObject(device, pen);
    MoveToEx(device, rect.left + Scale(x1, dotsPerInch), rect.top + Scale(y1, dotsPerInch),
             nullptr);
    LineTo(device, rect.left + Scale(x2, dotsPerInch), rect.top + Scale(y2, dotsPerInch));
    SelectObject(device, previous);
    DeleteObject(pen);
  };
  // The groove is at 11, with a white line at 12 below it. LineTo leaves out its last point, so at
  // 96 dpi the lines end at 104 and the ticks at 31.
  line(RGB(120, 132, 148), 4, 11, 105, 11);
  line(RGB(255, 255, 255), 4, 12, 105, 12);
  for (std::size_t i = 0; i < kTicks.size(); ++i) {
    // Index 4, the tick for speed 5, is drawn red.
    line(i == 4 ? RGB(220, 30, 30) : RGB(40, 52, 70), kTicks[i], 24, kTicks[i], 32);
  }
}

void PaintSpeedKnob(HDC device, RECT rect, bool pressed, int dotsPerInch) {
  const int width = rect.right - rect.left;
  // The shoulder is 14 design pixels below the top, where the sides start slanting in towards the
  // tip.
  const int shoulder = rect.top + Scale(14, dotsPerInch);
  // Right and bottom are exclusive, so right-1 and bottom-1 are the last column and the tip's row.
  const POINT pointer[] = {{rect.left, rect.top + 1},
                           {rect.right - 1, rect.top + 1},
                           {rect.right - 1, shoulder},
                           {rect.left + width / 2, rect.bottom - 1},
                           {rect.left, shoulder}};
  // The same five points make the clip region. Passing false grades the gradient left to right,
  // and pressing swaps the light and dark sides.
  HRGN shape = CreatePolygonRgn(pointer, 5, WINDING);
  SaveDC(device);
  ExtSelectClipRgn(device, shape, RGN_AND);
  Gradient(device, rect, pressed ? RGB(40, 80, 150) : RGB(98, 140, 205),
           pressed ? RGB(80, 120, 190) : RGB(44, 82, 150), false);
  RestoreDC(device, -1);
  HPEN edge = CreatePen(PS_SOLID, 1, RGB(20, 40, 80));
  HGDIOBJ previousPen = SelectObject(device, edge);
  // With a null brush, Polygon draws only the outline over the gradient.
  HGDIOBJ previousBrush = SelectObject(device, GetStockObject(NULL_BRUSH));
  Polygon(device, pointer, 5);
  SelectObject(device, previousBrush);
  SelectObject(device, previousPen);
  DeleteObject(edge);
  DeleteObject(shape);
}

}  // namespace sv
