/*
 * Builds the device setup dialog's controls in design pixels, passes the user's list choices, path
 * edits, clicks and slider mouse events to the presenter, and draws what the presenter last handed
 * to Present. The presenter drives the window back through Present, which copies each slot's
 * programs, path and face look into the controls and into faces_, moves the knob, and records the
 * knob and track states that the painting code reads. The knob and track are bare child windows
 * whose procedure is swapped for AreaProcedure, so their painting and mouse handling live here.
 */
#include "Win32DeviceSetupWindow.h"

#include <commdlg.h>
#include <windowsx.h>

#include <cmath>

#include "SetupPainting.h"
#include "SlotFace.h"
#include "SpeedSlider.h"
#include "WideText.h"

namespace sv {

namespace {

// Class of the bare child windows that become the knob and the track; RegisterAreaClass registers
// it once per process.
constexpr wchar_t kAreaClass[] = L"SonavistaSetupArea";
constexpr wchar_t kFontFace[] = L"MS Sans Serif";
constexpr int kFontPoints = 8;
// DrawFace shrinks a face caption one point at a time from kFontPoints down to this size before it
// cuts the caption off with an ellipsis.
constexpr int kSmallestCaptionPoints = 7;

// The window's client area in design pixels; this and the rects below are given to the dialog
// unscaled, and the dialog scales them to the screen.
constexpr Size kClientSize{515, 532};
// The window has one colour, a little darker than the frames' insides.
constexpr Colour kBackground{225, 232, 240};
constexpr Colour kHintRed{255, 0, 0};
constexpr COLORREF kFaceCaptionBlue = RGB(39, 39, 191);
// A drop-down list's height with its list open; closed, it is as high as its font needs.
constexpr int kOpenListHeight = 200;
constexpr int kListHeight = 21;
// Per-slot positions, one value per slot and indexed by the slot's number.
constexpr std::array<int, kSlotCount> kCaptionTop = {37, 146, 255};
constexpr std::array<int, kSlotCount> kListTop = {34, 141, 252};
constexpr std::array<int, kSlotCount> kPathCaptionTop = {68, 177, 286};
constexpr std::array<int, kSlotCount> kBrowseTop = {62, 171, 280};
constexpr std::array<int, kSlotCount> kPathTop = {94, 202, 311};
constexpr std::array<int, kSlotCount> kFaceTop = {31, 140, 249};
constexpr std::array<int, kSlotCount> kHintTop = {89, 198, 307};
constexpr Rect kTrackRect{74, 398, 109, 34};
constexpr int kKnobTop = 400;
constexpr int kKnobHeight = 21;
constexpr Rect kOpen{346, 402, 78, 25};
constexpr Rect kOk{298, 486, 78, 25};
constexpr Rect kCancel{392, 486, 78, 25};
// The part of a slot face that a caption may use, inside its rounded plate.
constexpr RECT kFaceCaptionArea{3, 3, 85, 51};

// The static's initialiser runs only on the first call, so the class is registered once; a failed
// registration is not retried.
void RegisterAreaClass() {
  static const bool registered = [] {
    WNDCLASSEXW area{};
    area.cbSize = sizeof area;
    area.lpfnWndProc = DefWindowProcW;
    area.hInstance = GetModuleHandleW(nullptr);
    area.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    area.lpszClassName = kAreaClass;
    return RegisterClassExW(&area) != 0;
  }();
  (void)registered;
}

// Makes a font of the dialog's face at `points` for the screen's vertical resolution. The negative
// height asks for the character height: 8 points at 96 dpi gives -MulDiv(8, 96, 72) = -11. The
// caller owns the font and must delete it.
HFONT FontOfPoints(int points) {
  HDC screen = GetDC(nullptr);
  const int dotsPerInch = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  LOGFONTW font{};
  font.lfHeight = -MulDiv(points, dotsPerInch, 72);
  font.lfCharSet = DEFAULT_CHARSET;
  lstrcpynW(font.lfFaceName, kFontFace, LF_FACESIZE);
  return CreateFontIndirectW(&font);
}

// Whether `text` wrapped at word ends fits `room` in the font selected into `device`.
bool FitsWrapped(HDC device, const std::wstring& text, RECT room) {
  // DT_CALCRECT keeps the left and top and sets the rect to the wrapped text's size without
  // drawing. A single word longer than the room can make it wider, and the width test then catches
  // that.
  RECT needed = room;
  DrawTextW(device, text.c_str(), static_cast<int>(text.size()), &needed,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_CENTER);
  return needed.right - needed.left <= room.right - room.left &&
         needed.bottom - needed.top <= room.bottom - room.top;
}

// Gives a width-by-height rect centred in `outer`: for outer {0, 0, 100, 50} and a 100 by 20 rect,
// the result is {0, 15, 100, 35}. A rect larger than `outer` reaches past it on both sides.
RECT Centred(RECT outer, int width, int height) {
  const int left = outer.left + (outer.right - outer.left - width) / 2;
  const int top = outer.top + (outer.bottom - outer.top - height) / 2;
  return {left, top, left + width, top + height};
}

// A control's whole text, however long a hand-edited path makes it.
std::wstring WholeText(HWND control) {
  // The reported length is only a bound, so the buffer gets one more place for the terminator and
  // is then cut to the count that GetWindowTextW says it copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring WindowsPath(const std::string& path) {
  std::wstring wide = WideFromUtf8(path);
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  return wide;
}

}  // namespace

Win32DeviceSetupWindow::Win32DeviceSetupWindow(SetupServices& services, HICON programIcon,
                                               std::function<void(HWND owner)> showEditor)
    : dialog_(true, Win32Dialog::TitleButtons::CloseAndMinimise),
      presenter_(services, *this),
      showEditor_(std::move(showEditor)) {
  // The area class must exist before MakeSlider creates the knob and the track in it.
  RegisterAreaClass();
  dialog_.SetFont(kFontFace, kFontPoints);
  dialog_.SetBackground(kBackground);
  dialog_.SetFieldBackground(kListBackground);
  dialog_.SetClientSize(kClientSize);
  dialog_.SetIcon(programIcon);
  for (int slot = 0; slot < kSlotCount; ++slot) MakeSlot(slot);
  MakeSlider();
  dialog_.PictureButton(kCmdEdit, kOpen, "OPEN");
  dialog_.PictureButton(kCmdOk, kOk, "Ok");
  dialog_.PictureButton(kCmdCancel, kCancel, "Cancel");

  // The dialog's events are routed here; closing the window goes through Unload, so the presenter
  // can refuse it.
  dialog_.onPaintBackground = [this](HDC device) {
    PaintSetupBackground(device, dialog_.Font(), dialog_.DotsPerInch());
  };
  dialog_.onDrawItem = [this](const DRAWITEMSTRUCT& item) { DrawItem(item); };
  dialog_.onClick = [this](int id) { Click(id); };
  dialog_.onCommand = [this](int id, int code) { Command(id, code); };
  dialog_.onClose = [this] { Unload(); };
  dialog_.onShown = [this] {
    if (onShown) onShown(dialog_.Handle());
  };
}

void Win32DeviceSetupWindow::MakeSlot(int slot) {
  const auto i = static_cast<std::size_t>(slot);
  // Each slot has three label ids, counted from kCaptions + 3 * slot: 0 for the list's caption, 1
  // for the path's caption and 2 for the red hint. Slot 1's hint is therefore 205.
  const auto caption = [this, slot](int n, Rect room, std::string_view text) {
    // A one-line caption takes the width its text needs.
    room.width = std::max(room.width, dialog_.TextWidth(text));
    dialog_.Label(kCaptions + 3 * slot + n, room, text);
  };
  caption(0, {24, kCaptionTop[i], 100, 14}, "Application List:");
  caption(1, {23, kPathCaptionTop[i], 200, 14}, "Multi media program Path:");
  dialog_.WrappedLabel(kCaptions + 3 * slot + 2, {396, kHintTop[i], 92, 28},
                       "Press icon to launch program", kHintRed);

  // The drop-down's height covers the closed field plus its open list. With -1, CB_SETITEMHEIGHT
  // sizes the closed selection field: 21 - 6 = 15 pixels at 96 dpi.
  HWND list = dialog_.Child(kCboAppList + slot, L"COMBOBOX",
                            WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                            {128, kListTop[i], 254, kOpenListHeight});
  // The closed list as high as the design's: its selection field inside a three-pixel edge.
  SendMessageW(list, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), dialog_.Scaled(kListHeight) - 6);
  // The path box's id is kLabel1 plus the slot number; Command reads its text changes.
  dialog_.Child(kLabel1 + slot, L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                {24, kPathTop[i], 358, kListHeight}, WS_EX_CLIENTEDGE);
  dialog_.PictureButton(kCmdBrowse + slot, {317, kBrowseTop[i], 65, 25}, "Browse");
  // The face button starts with no caption; Present sets one, and DrawItem paints the face from
  // faces_.
  dialog_.PictureButton(kCmdApp + slot, {398, kFaceTop[i], kFaceSize.width, kFaceSize.height}, "");
}

void Win32DeviceSetupWindow::MakeSlider() {
  for (int id : {kKnob, kTrack}) {
    const Rect rect =
        id == kKnob ? Rect{static_cast<int>(kKnobDesignLeft), kKnobTop, kKnobWidth, kKnobHeight}
                    : kTrackRect;
    HWND area = dialog_.Child(id, kAreaClass, WS_VISIBLE | WS_CLIPSIBLINGS, rect);
    // The back pointer is stored before the procedure is swapped, so every message AreaProcedure
    // receives finds the window; until the swap, the class's DefWindowProcW handles messages.
    SetWindowLongPtrW(area, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(area, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AreaProcedure));
  }
  // The knob stands over the track.
  SetWindowPos(dialog_.Control(kKnob), HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

bool Win32DeviceSetupWindow::Run() {
  if (!presenter_.Form_Load()) return false;
  dialog_.ShowModal(kCboAppList);
  return true;
}

// Closing asks the presenter first; when Form_QueryUnload returns false, the window stays open.
void Win32DeviceSetupWindow::Unload() {
  if (presenter_.Form_QueryUnload()) dialog_.End();
}

void Win32DeviceSetupWindow::Present(const DeviceSetupForm& form) {
  // While presenting_ is set, Command drops the EN_CHANGE notifications that SetWindowTextW below
  // causes, so a presented path does not come back to the presenter as a user edit.
  presenting_ = true;
  dialog_.SetTitle(form.title);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const SlotForm& shown = form.appSlots[static_cast<std::size_t>(slot)];
    HWND list = dialog_.Control(kCboAppList + slot);
    const auto count = static_cast<std::size_t>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    // The list is rebuilt only when its entries differ from the form's programs in count or in any
    // text, so an unchanged list keeps its state through a repeated Present.
    bool same = count == shown.programs.size();
    for (std::size_t entry = 0; same && entry < count; ++entry) {
      const auto length = SendMessageW(list, CB_GETLBTEXTLEN, entry, 0);
      // Room for the text plus its terminator; a negative length (CB_ERR) counts as empty.
      std::wstring text(static_cast<std::size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
      SendMessageW(list, CB_GETLBTEXT, entry, reinterpret_cast<LPARAM>(text.data()));
      text.resize(static_cast<std::size_t>(std::max<LRESULT>(length, 0)));
      same = Utf8FromWide(text) == shown.programs[entry];
    }
    if (!same) {
      SendMessageW(list, CB_RESETCONTENT, 0, 0);
      for (const auto& program : shown.programs) {
        SendMessageW(list, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(WideFromUtf8(program).c_str()));
      }
    }
    // The selection is set on every Present, even when the entries were kept.
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(shown.selected), 0);

    HWND path = dialog_.Control(kLabel1 + slot);
    const std::wstring pathText = WideFromUtf8(shown.pathBox);
    // The text is set only when it differs, which keeps the caret where it is and avoids a
    // needless change notification.
    if (pathText != WholeText(path)) SetWindowTextW(path, pathText.c_str());

    // faces_ holds the look that DrawFace paints from. The face is invalidated every time, because
    // its look can change while its caption stays the same.
    faces_[static_cast<std::size_t>(slot)] = shown.face;
    HWND face = dialog_.Control(kCmdApp + slot);
    const std::wstring caption = WideFromUtf8(shown.face.caption);
    if (caption != WholeText(face)) SetWindowTextW(face, caption.c_str());
    InvalidateRect(face, nullptr, FALSE);
  }
  // The form gives the knob's left edge in fractional design pixels; it is rounded first and then
  // scaled, so 120.6 becomes 121 design pixels.
  const int knobLeft = static_cast<int>(std::lround(form.knobLeft));
  SetWindowPos(dialog_.Control(kKnob), nullptr, dialog_.Scaled(knobLeft), dialog_.Scaled(kKnobTop),
               0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (knobPressed_ != form.knobPressed) {
    knobPressed_ = form.knobPressed;
    InvalidateRect(dialog_.Control(kKnob), nullptr, FALSE);
  }
  // The knob is repainted as well, because it draws the part of the track beneath it, border
  // included.
  if (trackBorder_ != form.trackBorder) {
    trackBorder_ = form.trackBorder;
    InvalidateRect(dialog_.Control(kTrack), nullptr, FALSE);
    InvalidateRect(dialog_.Control(kKnob), nullptr, FALSE);
  }
  presenting_ = false;
}

std::optional<std::string> Win32DeviceSetupWindow::BrowseForProgram(
    const std::string& startDirectory) {
  const std::wstring directory = WindowsPath(startDirectory);
  // The zeroed buffer gives the dialog an empty starting file name. Each filter string ends in a
  // double terminator; the literal's own terminator supplies the last one.
  wchar_t file[MAX_PATH * 4] = {};
  OPENFILENAMEW open{};
  open.lStructSize = sizeof open;
  open.hwndOwner = dialog_.Handle();
  open.lpstrFilter =
      L"Executable files (*.exe;*.com;*.bat;*.cmd)\0*.exe;*.com;*.bat;*.cmd\0"
      L"All files (*.*)\0*.*\0";
  open.nFilterIndex = 1;
  open.lpstrFile = file;
  open.nMaxFile = static_cast<DWORD>(std::size(file));
  // With an empty start directory, the dialog chooses its own starting folder.
  open.lpstrInitialDir = directory.empty() ? nullptr : directory.c_str();
  open.lpstrTitle = L"Open";
  // OFN_NOCHANGEDIR leaves the process's current directory as it was after the dialog closes.
  open.Flags =
      OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // A cancelled dialog and a failed dialog both give no path.
  if (!GetOpenFileNameW(&open)) return std::nullopt;
  return Utf8FromWide(file);
}

void Win32DeviceSetupWindow::Command(int id, int code) {
  // Ids are turned back into slot numbers by subtracting the base id. Only list selection changes
  // and path text changes reach the presenter.
  if (id >= kCboAppList && id < kCboAppList + kSlotCount && code == CBN_SELCHANGE) {
    const auto entry = SendMessageW(dialog_.Control(id), CB_GETCURSEL, 0, 0);
    // CB_ERR means no entry is selected, and nothing is sent to the presenter then.
    if (entry != CB_ERR) presenter_.cboAppList_Click(id - kCboAppList, static_cast<int>(entry));
  } else if (id >= kLabel1 && id < kLabel1 + kSlotCount && code == EN_CHANGE && !presenting_) {
    presenter_.label1_Change(id - kLabel1, Utf8FromWide(WholeText(dialog_.Control(id))));
  }
}

// The per-slot buttons are matched by id range and the others one by one; any other id is ignored.
void Win32DeviceSetupWindow::Click(int id) {
  if (id >= kCmdBrowse && id < kCmdBrowse + kSlotCount) {
    presenter_.Cmd_Browse_Click(id - kCmdBrowse);
  } else if (id >= kCmdApp && id < kCmdApp + kSlotCount) {
    presenter_.Cmd_App_Click(id - kCmdApp);
  } else if (id == kCmdEdit) {
    presenter_.Cmd_Edit_Click();
  } else if (id == kCmdOk) {
    presenter_.Cmd_OK_Click();
  } else if (id == kCmdCancel) {
    presenter_.Cmd_Cancel_Click();
  }
}

void Win32DeviceSetupWindow::DrawItem(const DRAWITEMSTRUCT& item) {
  const int id = static_cast<int>(item.CtlID);
  // Every owner-drawn button other than the slot faces is drawn by the shared picture-button
  // painter on the window's colour.
  if (id < kCmdApp || id >= kCmdApp + kSlotCount) {
    PaintPictureButton(item, kBackground);
    return;
  }
  RECT rect = item.rcItem;
  // The whole item rect is filled with the window colour first, so the corners outside the face's
  // rounded plate match the background.
  HBRUSH background = CreateSolidBrush(RGB(kBackground.red, kBackground.green, kBackground.blue));
  FillRect(item.hDC, &rect, background);
  DeleteObject(background);
  DrawFace(id - kCmdApp, item);
}

void Win32DeviceSetupWindow::DrawFace(int slot, const DRAWITEMSTRUCT& item) {
  const SlotFaceLook& look = faces_[static_cast<std::size_t>(slot)];
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  // A face whose kind is Icon but which has no icon loaded is drawn as a text face.
  const bool iconFace = look.kind == FaceKind::Icon && look.icon.has_value();
  HDC device = item.hDC;
  PaintFacePlate(device, item.rcItem, iconFace, pressed);
  // A pressed face moves its icon or caption one pixel right and one pixel down.
  const int shift = pressed ? 1 : 0;
  const auto scaled = [this](RECT r) {
    return RECT{dialog_.Scaled(r.left), dialog_.Scaled(r.top), dialog_.Scaled(r.right),
                dialog_.Scaled(r.bottom)};
  };
  if (iconFace) {
    const Rect box = CentredIn(kFaceSize, kIconBoxSize);
    RECT boxRect = scaled({box.left, box.top, box.left + box.width, box.top + box.height});
    OffsetRect(&boxRect, shift, shift);
    PaintIcon(device, boxRect, *look.icon);
    return;
  }
  // The caption keeps the window's font in its designed room where it fits there, else takes the
  // face's whole caption area, then a smaller font; a name too long even then ends in "...".
  const std::wstring caption = WideFromUtf8(look.caption);
  const Rect designed = look.captionRect;
  const RECT designedRoom = scaled({designed.left, designed.top, designed.left + designed.width,
                                    designed.top + designed.height});
  const RECT area = scaled(kFaceCaptionArea);
  SetBkMode(device, TRANSPARENT);
  SetTextColor(device, kFaceCaptionBlue);
  UINT flags = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
  RECT room = area;
  HFONT font = nullptr;
  // The device's current font is kept so that it can be selected back before the made font is
  // deleted.
  const HGDIOBJ previousFont = GetCurrentObject(device, OBJ_FONT);
  // Each pass deletes the previous pass's font before it makes the next one. The designed room is
  // tried only at the first size. When the loop ends, `font` is still selected, whether the loop
  // broke early or ran out of sizes.
  for (int points = kFontPoints; points >= kSmallestCaptionPoints; --points) {
    if (font) DeleteObject(font);
    font = FontOfPoints(points);
    SelectObject(device, font);
    if (points == kFontPoints && FitsWrapped(device, caption, designedRoom)) {
      room = designedRoom;
      break;
    }
    if (FitsWrapped(device, caption, area)) break;
    // At the smallest size the ellipsis flags are added; DT_EDITCONTROL stops a partly visible
    // last line from being drawn.
    if (points == kSmallestCaptionPoints) flags |= DT_END_ELLIPSIS | DT_EDITCONTROL;
  }
  // The wrapped height in the chosen room centres the caption vertically. A caption taller than
  // the room gets the room's full height and is cut off at the bottom.
  RECT needed = room;
  DrawTextW(device, caption.c_str(), static_cast<int>(caption.size()), &needed,
            flags | DT_CALCRECT);
  RECT drawn = Centred(room, room.right - room.left,
                       std::min(needed.bottom - needed.top, room.bottom - room.top));
  OffsetRect(&drawn, shift, shift);
  DrawTextW(device, caption.c_str(), static_cast<int>(caption.size()), &drawn, flags);
  // A font that is still selected in a device context must not be deleted, so the previous font
  // goes back in first.
  SelectObject(device, previousFont);
  if (font) DeleteObject(font);
}

// Maps a mouse position in `control` into the dialog's client area and converts it to design
// pixels: x = 300 at 144 dpi gives 300 * 96 / 144 = 200.
double Win32DeviceSetupWindow::DesignX(HWND control, LPARAM point) const {
  POINT at{GET_X_LPARAM(point), GET_Y_LPARAM(point)};
  MapWindowPoints(control, dialog_.Handle(), &at, 1);
  return at.x * 96.0 / dialog_.DotsPerInch();
}

LRESULT CALLBACK Win32DeviceSetupWindow::AreaProcedure(HWND area, UINT message, WPARAM w,
                                                       LPARAM l) {
  // Messages that arrive before the back pointer is set go to the default procedure.
  auto* window = reinterpret_cast<Win32DeviceSetupWindow*>(GetWindowLongPtrW(area, GWLP_USERDATA));
  if (!window) return DefWindowProcW(area, message, w, l);
  // The control id is what tells the knob from the track.
  return GetDlgCtrlID(area) == kKnob ? window->KnobMessage(message, w, l)
                                     : window->TrackMessage(message, w, l);
}

LRESULT Win32DeviceSetupWindow::KnobMessage(UINT message, WPARAM w, LPARAM l) {
  HWND knob = dialog_.Control(kKnob);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      SetCapture(knob);
      presenter_.Knob_MouseDown();
      return 0;
    case WM_MOUSEMOVE: {
      // The first argument is true only when the left button is the only button held; left and
      // right held together give false.
      const WPARAM held = w & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON);
      presenter_.Knob_MouseMove(held == MK_LBUTTON, DesignX(knob, l));
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // Capture is released only if the knob still holds it.
      if (GetCapture() == knob) ReleaseCapture();
      presenter_.Knob_MouseUp();
      return 0;
    case WM_CAPTURECHANGED:
      // The mouse taken away mid-drag (another window came forward) ends the drag where it is.
      if (presenter_.dragging()) presenter_.Knob_MouseUp();
      return 0;
    case WM_ERASEBKGND:
      // The background is not erased here; WM_PAINT fills the whole client area itself, so no
      // erased frame shows in between.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC device = BeginPaint(knob, &paint);
      RECT rect;
      GetClientRect(knob, &rect);
      HBRUSH background =
          CreateSolidBrush(RGB(kBackground.red, kBackground.green, kBackground.blue));
      FillRect(device, &rect, background);
      DeleteObject(background);
      // The part of the track under the knob, then the knob over it.
      POINT origin{0, 0};
      // The track's origin in knob coordinates puts the track rect where the track window lies
      // behind the knob, so the two drawings line up; whatever falls outside the knob is clipped.
      MapWindowPoints(dialog_.Control(kTrack), knob, &origin, 1);
      RECT track;
      GetClientRect(dialog_.Control(kTrack), &track);
      OffsetRect(&track, origin.x, origin.y);
      PaintSpeedTrack(device, track, trackBorder_, dialog_.DotsPerInch());
      PaintSpeedKnob(device, rect, knobPressed_, dialog_.DotsPerInch());
      EndPaint(knob, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(knob, message, w, l);
  }
}

LRESULT Win32DeviceSetupWindow::TrackMessage(UINT message, WPARAM w, LPARAM l) {
  HWND track = dialog_.Control(kTrack);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // The release comes here too when the pointer has left the track meanwhile.
      SetCapture(track);
      // The button and the press position in design pixels are passed on together.
      const MouseButton button = message == WM_LBUTTONDOWN   ? MouseButton::Left
                                 : message == WM_RBUTTONDOWN ? MouseButton::Right
                                                             : MouseButton::Middle;
      presenter_.Track_MouseDown(button, DesignX(track, l));
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // The capture check matches the knob's handling, so a release without capture still reaches
      // the presenter.
      if (GetCapture() == track) ReleaseCapture();
      presenter_.Track_MouseUp();
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC device = BeginPaint(track, &paint);
      RECT rect;
      GetClientRect(track, &rect);
      HBRUSH background =
          CreateSolidBrush(RGB(kBackground.red, kBackground.green, kBackground.blue));
      FillRect(device, &rect, background);
      DeleteObject(background);
      // Drawn from the same trackBorder_ as the knob's copy of the track, so the two always agree.
      PaintSpeedTrack(device, rect, trackBorder_, dialog_.DotsPerInch());
      EndPaint(track, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(track, message, w, l);
  }
}

}  // namespace sv
