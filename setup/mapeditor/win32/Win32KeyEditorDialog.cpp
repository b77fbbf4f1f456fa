/*
 * Builds the Windows key editor dialog and subclasses its read-only edit box, so the box captures
 * every keyboard message and passes the virtual-key code and held modifiers to the presenter.
 * ShowModal runs Form_Load, centres the dialog, starts a 50 ms timer on the capture box and enters
 * the modal loop. Each timer tick puts the focus back on the box and polls the keys. Unload asks
 * Form_QueryUnload before it stops the timer and ends the dialog. The destructor kills the timer
 * and removes the subclass, whose reference data points at this object.
 */
#include "Win32KeyEditorDialog.h"

#include <commctrl.h>

#include "SetupPainting.h"
#include "WideText.h"

namespace sv {

namespace {

constexpr wchar_t kFontFace[] = L"MS Sans Serif";
constexpr int kFontPoints = 8;
constexpr Size kClientSize{380, 206};
constexpr UINT kPollMilliseconds = 50;
// Timer id, checked in WM_TIMER so that other timers on the box go to default handling.
constexpr UINT_PTR kPollTimer = 1;
// Subclass id; RemoveWindowSubclass needs the same procedure and id.
constexpr UINT_PTR kCaptureSubclass = 1;

// The shift state of the key event being handled: 1 Shift, 2 Ctrl, 4 Alt, added together.
int HeldModifiers() {
  // GetKeyState gives the state as of the message being handled, and it is negative while the key
  // is down; VK_MENU is Alt.
  int mask = 0;
  if (GetKeyState(VK_SHIFT) < 0) mask |= kShiftMask;
  if (GetKeyState(VK_CONTROL) < 0) mask |= kCtrlMask;
  if (GetKeyState(VK_MENU) < 0) mask |= kAltMask;
  return mask;
}

}  // namespace

Win32KeyEditorDialog::Win32KeyEditorDialog(const KeyboardState& keyNames, KeyEditorHost& host,
                                           KeyEditorTarget target, HWND owner)
    : presenter_(keyNames, host, *this, std::move(target)) {
  dialog_.SetFont(kFontFace, kFontPoints);
  dialog_.SetBackground(kEditorBackground);
  dialog_.SetClientSize(kClientSize);
  dialog_.SetOwner(owner);

  // What the background picture names beside each field.
  const std::pair<const char*, int> captions[] = {
      {"Application", 35}, {"Remote Button", 67}, {"Current key", 95}, {"New key", 126}};
  // Caption ids count up from kCaptions, so the four labels get 200 to 203.
  int caption = kCaptions;
  for (const auto& [text, top] : captions) dialog_.Label(caption++, {20, top, 88, 14}, text);
  // Read-only fields for the program, the button and the current key; SS_NOPREFIX shows an &
  // literally, and SS_CENTERIMAGE centres the text vertically.
  for (const auto& [id, top] : {std::pair{kLabel8, 32}, {kLabel11, 64}, {kLabel2, 92}}) {
    dialog_.Child(id, L"STATIC", WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_CENTERIMAGE,
                  {112, top, 249, 20}, WS_EX_STATICEDGE);
  }
  HWND box = dialog_.Child(kLabel1, L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL,
                           {112, 122, 249, 22}, WS_EX_CLIENTEDGE);
  // The subclass carries this object as reference data, and CaptureBoxProcedure casts it back.
  SetWindowSubclass(box, &CaptureBoxProcedure, kCaptureSubclass, reinterpret_cast<DWORD_PTR>(this));
  dialog_.PictureButton(kCmdApp, {224, 180, 52, 20}, "Apply");
  dialog_.PictureButton(kCmdDel, {304, 180, 52, 20}, "Cancel");
  dialog_.onDrawItem = [](const DRAWITEMSTRUCT& item) {
    PaintPictureButton(item, kEditorBackground);
  };
  // Ids other than the two buttons are ignored.
  dialog_.onClick = [this](int id) {
    if (id == kCmdApp) presenter_.Cmd_App_Click();
    if (id == kCmdDel) presenter_.Cmd_Del_Click();
  };
  dialog_.onShown = [this] {
    if (onShown) onShown(dialog_.Handle());
  };
}

// The body runs before the members are destroyed, so dialog_ can still find the box for the timer
// and subclass to be removed.
Win32KeyEditorDialog::~Win32KeyEditorDialog() {
  HWND box = dialog_.Control(kLabel1);
  KillTimer(box, kPollTimer);
  RemoveWindowSubclass(box, &CaptureBoxProcedure, kCaptureSubclass);
}

void Win32KeyEditorDialog::ShowModal() {
  presenter_.Form_Load();
  dialog_.CentreOverOwner();
  // The timer goes on the capture box rather than the dialog, so its WM_TIMER arrives in
  // CaptureBoxMessage; it starts before ShowModal blocks.
  SetTimer(dialog_.Control(kLabel1), kPollTimer, kPollMilliseconds, nullptr);
  dialog_.ShowModal(kLabel1);
}

// The box text is replaced only when it differs from what is shown, and then the caret goes to its
// end: a six-character capture gets EM_SETSEL 6,6. The read stops at 255 characters, so a longer
// capture always counts as different.
void Win32KeyEditorDialog::Present(const KeyEditorForm& form) {
  dialog_.SetTitle(form.title);
  SetWindowTextW(dialog_.Control(kLabel8), WideFromUtf8(form.target.program).c_str());
  SetWindowTextW(dialog_.Control(kLabel11), WideFromUtf8(form.target.button).c_str());
  SetWindowTextW(dialog_.Control(kLabel2), WideFromUtf8(form.target.parameters).c_str());
  HWND box = dialog_.Control(kLabel1);
  const std::wstring capture = WideFromUtf8(form.capture);
  wchar_t shown[256] = {};
  GetWindowTextW(box, shown, 256);
  if (capture != shown) {
    SetWindowTextW(box, capture.c_str());
    const auto end = static_cast<WPARAM>(capture.size());
    SendMessageW(box, EM_SETSEL, end, static_cast<LPARAM>(end));
  }
}

// When Form_QueryUnload refuses, the dialog stays open and the timer keeps running; otherwise the
// timer stops before End, so no poll follows.
void Win32KeyEditorDialog::Unload() {
  if (!presenter_.Form_QueryUnload()) return;
  KillTimer(dialog_.Control(kLabel1), kPollTimer);
  dialog_.End();
}

LRESULT CALLBACK Win32KeyEditorDialog::CaptureBoxProcedure(HWND box, UINT message, WPARAM w,
                                                           LPARAM l, UINT_PTR, DWORD_PTR self) {
  return reinterpret_cast<Win32KeyEditorDialog*>(self)->CaptureBoxMessage(box, message, w, l);
}

LRESULT Win32KeyEditorDialog::CaptureBoxMessage(HWND box, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_GETDLGCODE:
      // Tab, Enter, Escape and the arrows come here too, not to the dialog's navigation.
      return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTMESSAGE;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // w is the virtual-key code; codes above 0xFF are not forwarded but are still consumed.
      if (w <= 0xFF) presenter_.KeyDown(static_cast<std::uint8_t>(w), HeldModifiers());
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (w <= 0xFF) presenter_.KeyUp(static_cast<std::uint8_t>(w), HeldModifiers());
      return 0;
    case WM_CHAR:
    case WM_SYSCHAR:
      // Returning without DefSubclassProc keeps the edit control from inserting the character
      // itself.
      presenter_.CharacterTyped(static_cast<char32_t>(w), HeldModifiers());
      return 0;
    // Swallowing these keeps dead keys from composing accents and stops the edit control's context
    // menu.
    case WM_DEADCHAR:
    case WM_SYSDEADCHAR:
    case WM_CONTEXTMENU:
      return 0;
    case WM_TIMER:
      if (w != kPollTimer) break;
      // The capture box keeps the focus, as every key event must reach it.
      if (GetFocus() != box) SetFocus(box);
      presenter_.PollKeys();
      return 0;
    default:
      break;
  }
  // Painting, mouse and focus messages keep the edit control's own handling.
  return DefSubclassProc(box, message, w, l);
}

}  // namespace sv
