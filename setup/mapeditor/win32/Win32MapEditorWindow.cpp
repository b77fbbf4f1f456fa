/*
 * Builds the Windows map editor from a program combo box, a two-column report list view and three
 * owner-drawn buttons, and routes button clicks, combo selection changes and list notifications to
 * the presenter. Present rewrites the controls from a MapEditorForm with presenting_ set, so the
 * notifications its own changes raise are not forwarded. A subclass on the combo box lets only Up
 * and Down step the program, through the presenter. Load runs Form_Load and shows the window
 * modally only when that succeeds. ShowKeyEditor opens a nested Win32KeyEditorDialog owned by this
 * window, with the presenter as its host.
 */
#include "Win32MapEditorWindow.h"

#include <commctrl.h>

#include "SetupPainting.h"
#include "WideText.h"
#include "Win32KeyEditorDialog.h"

namespace sv {

namespace {

constexpr wchar_t kFontFace[] = L"MS Sans Serif";
constexpr int kFontPoints = 8;
constexpr Size kClientSize{491, 290};
// A drop-down combo box's height includes its open list, so this is the height of the open list
// and not of the closed field.
constexpr int kOpenListHeight = 200;
constexpr int kListHeight = 19;
constexpr int kButtonColumnWidth = 120;
constexpr UINT_PTR kProgramListSubclass = 1;

// The static initialiser runs once per process and registers the list view classes before the
// first WC_LISTVIEW child is created; its result is not used.
void InitCommonControls() {
  static const bool initialised = [] {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    return InitCommonControlsEx(&controls) != FALSE;
  }();
  (void)initialised;
}

// LVCF_SUBITEM ties the column to sub-item index `column`, which SetCell later uses.
void InsertColumn(HWND list, int column, const wchar_t* title, int width) {
  LVCOLUMNW header{};
  header.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  header.pszText = const_cast<wchar_t*>(title);
  header.cx = width;
  header.iSubItem = column;
  SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column),
               reinterpret_cast<LPARAM>(&header));
}

// The wide buffer lives until SendMessageW returns. Column 0 is the item's own label, and the row
// is passed in wParam.
void SetCell(HWND list, int row, int column, const std::string& text) {
  std::wstring wide = WideFromUtf8(text);
  LVITEMW cell{};
  cell.iSubItem = column;
  cell.pszText = wide.data();
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
}

}  // namespace

// The member order puts dialog_ before presenter_, and the presenter gets this window as its view.
Win32MapEditorWindow::Win32MapEditorWindow(SetupServices& services, SlotTable& slotTable,
                                           HWND owner)
    : services_(services),
      dialog_(true, Win32Dialog::TitleButtons::Close),
      presenter_(services, *this, slotTable) {
  InitCommonControls();
  dialog_.SetFont(kFontFace, kFontPoints);
  dialog_.SetBackground(kEditorBackground);
  dialog_.SetFieldBackground(kListBackground);
  dialog_.SetClientSize(kClientSize);
  dialog_.SetOwner(owner);

  // Every caption takes the width its text needs.
  const std::pair<const char*, Rect> captions[] = {{"Application", {26, 35, 57, 13}},
                                                   {"Remote Button", {26, 64, 73, 13}},
                                                   {"Value", {166, 64, 57, 13}}};
  int caption = kCaptions;
  for (auto [text, room] : captions) {
    // Widened to the measured text but never narrowed: if Remote Button measures 80, its 73-pixel
    // room becomes 80.
    room.width = std::max(room.width, dialog_.TextWidth(text));
    dialog_.Label(caption++, room, text);
  }

  HWND programs =
      dialog_.Child(kAppList, L"COMBOBOX", WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST,
                    {104, 32, 273, kOpenListHeight});
  // Item index -1 sets the height of the closed selection field; 6 is taken off the scaled design
  // height.
  SendMessageW(programs, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
               dialog_.Scaled(kListHeight) - 6);
  SetWindowSubclass(programs, &ProgramListProcedure, kProgramListSubclass,
                    reinterpret_cast<DWORD_PTR>(this));

  HWND rows = dialog_.Child(
      kListView1, WC_LISTVIEWW,
      WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
      {24, 80, 377, 145}, WS_EX_CLIENTEDGE);
  // Full-row select lets a click in the Parameters column select the row.
  SendMessageW(rows, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  RECT inside;
  GetClientRect(rows, &inside);
  const int buttonColumn = dialog_.Scaled(kButtonColumnWidth);
  InsertColumn(rows, 0, L"Remote Button", buttonColumn);
  // The Parameters column takes the client width left over after the scaled button column.
  InsertColumn(rows, 1, L"Parameters", inside.right - buttonColumn);

  dialog_.PictureButton(kCmdMod, {408, 80, 52, 20}, "Modify");
  // Alt+S and Alt+C press them.
  dialog_.PictureButton(kCmdOk, {296, 264, 62, 20}, "&Save");
  dialog_.PictureButton(kCmdCancel, {392, 264, 62, 20}, "&Cancel");

  dialog_.onDrawItem = [](const DRAWITEMSTRUCT& item) {
    PaintPictureButton(item, kEditorBackground);
  };
  dialog_.onClick = [this](int id) {
    if (id == kCmdMod) presenter_.cmd_mod_MouseDown();
    if (id == kCmdOk) presenter_.Cmd_OK_Click();
    if (id == kCmdCancel) presenter_.Cmd_Cancel_Click();
  };
  // Only CBN_SELCHANGE from the combo box counts, and never while Present runs; CB_ERR means
  // nothing is selected and is dropped.
  dialog_.onCommand = [this](int id, int code) {
    if (id != kAppList || code != CBN_SELCHANGE || presenting_) return;
    const auto entry = SendMessageW(dialog_.Control(kAppList), CB_GETCURSEL, 0, 0);
    if (entry != CB_ERR) presenter_.App_List_Click(static_cast<int>(entry));
  };
  dialog_.onNotify = [this](const NMHDR& header) { return Notified(header); };
  // The close box acts exactly as Cancel does.
  dialog_.onClose = [this] { presenter_.Cmd_Cancel_Click(); };
  dialog_.onShown = [this] {
    if (onShown) onShown(dialog_.Handle());
  };
}

Win32MapEditorWindow::~Win32MapEditorWindow() {
  RemoveWindowSubclass(dialog_.Control(kAppList), &ProgramListProcedure, kProgramListSubclass);
}

bool Win32MapEditorWindow::Load() {
  if (!presenter_.Form_Load()) return false;
  dialog_.CentreOverOwner();
  // Blocks until the dialog ends, and returns true however it ended.
  dialog_.ShowModal(kAppList);
  return true;
}

// presenting_ stays set for the whole body. Combo items are rebuilt only when their count changes,
// but the selection is set every time. List rows are reinserted only on a count change, but their
// texts are always rewritten.
void Win32MapEditorWindow::Present(const MapEditorForm& form) {
  presenting_ = true;
  dialog_.SetTitle(form.title);
  HWND programs = dialog_.Control(kAppList);
  if (SendMessageW(programs, CB_GETCOUNT, 0, 0) != static_cast<LRESULT>(form.programs.size())) {
    SendMessageW(programs, CB_RESETCONTENT, 0, 0);
    for (const auto& program : form.programs) {
      // The combo box has no CBS_SORT, so its items keep the order of form.programs.
      SendMessageW(programs, CB_ADDSTRING, 0,
                   reinterpret_cast<LPARAM>(WideFromUtf8(program).c_str()));
    }
  }
  SendMessageW(programs, CB_SETCURSEL, static_cast<WPARAM>(form.selectedProgram), 0);

  HWND rows = dialog_.Control(kListView1);
  const auto count = static_cast<int>(form.rows.size());
  if (SendMessageW(rows, LVM_GETITEMCOUNT, 0, 0) != count) {
    SendMessageW(rows, LVM_DELETEALLITEMS, 0, 0);
    for (int row = 0; row < count; ++row) {
      LVITEMW item{};
      item.iItem = row;
      SendMessageW(rows, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
  }
  for (int row = 0; row < count; ++row) {
    SetCell(rows, row, 0, form.rows[static_cast<std::size_t>(row)].button);
    SetCell(rows, row, 1, form.rows[static_cast<std::size_t>(row)].parameters);
  }
  // Index -1 applies the state to every row, so all selection and focus is cleared before
  // selectedRow, if any, gets both.
  LVITEMW state{};
  state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  state.state = 0;
  SendMessageW(rows, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&state));
  if (form.selectedRow >= 0) {
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(rows, LVM_SETITEMSTATE, static_cast<WPARAM>(form.selectedRow),
                 reinterpret_cast<LPARAM>(&state));
  }
  // Shows the Modify button pushed in or out as the form says.
  SendMessageW(dialog_.Control(kCmdMod), BM_SETSTATE, form.modifyPressed, 0);
  presenting_ = false;
}

// Only list view notifications outside Present are handled. LVN_ITEMCHANGED forwards only a change
// into the selected state. When row 0 is selected and row 2 is clicked, row 0's loss is ignored
// and ListView1_Click(2) follows. A click on empty space reports -1.
LRESULT Win32MapEditorWindow::Notified(const NMHDR& header) {
  if (static_cast<int>(header.idFrom) != kListView1 || presenting_) return 0;
  switch (header.code) {
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      const bool selected =
          (change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED);
      if (selected) presenter_.ListView1_Click(change.iItem);
      return 0;
    }
    case NM_CLICK: {
      const auto& click = reinterpret_cast<const NMITEMACTIVATE&>(header);
      if (click.iItem < 0) presenter_.ListView1_Click(-1);
      return 0;
    }
    case NM_DBLCLK:
      presenter_.ListView1_DblClick();
      return 0;
    default:
      return 0;
  }
}

// The editor is owned by this dialog's handle, gets onKeyEditorShown as its own onShown, and is
// destroyed once ShowModal returns.
void Win32MapEditorWindow::ShowKeyEditor(const KeyEditorTarget& target) {
  Win32KeyEditorDialog editor(*services_.platform().keyboard, presenter_, target, dialog_.Handle());
  editor.onShown = onKeyEditorShown;
  editor.ShowModal();
}

// Posts WM_QUIT with exit code 1, then ends this dialog.
void Win32MapEditorWindow::EndSetupTool() {
  PostQuitMessage(1);
  dialog_.End();
}

LRESULT CALLBACK Win32MapEditorWindow::ProgramListProcedure(HWND list, UINT message, WPARAM w,
                                                            LPARAM l, UINT_PTR, DWORD_PTR self) {
  // self is this window, registered as reference data when the subclass was set.
  auto& window = *reinterpret_cast<Win32MapEditorWindow*>(self);
  switch (message) {
    case WM_KEYDOWN:
      // Only Up and Down change the program; every other key is discarded.
      if (w == VK_UP) window.presenter_.App_List_Step(-1);
      if (w == VK_DOWN) window.presenter_.App_List_Step(+1);
      return 0;
    // Typed characters are consumed so they cannot select a program by its first letter.
    case WM_CHAR:
      return 0;
    // Mouse and every other message keep the combo box's own handling.
    default:
      return DefSubclassProc(list, message, w, l);
  }
}

// A local window, so its destructor removes the subclass as soon as Load returns.
void ShowMapEditor(SetupServices& services, SlotTable& slotTable, HWND owner) {
  Win32MapEditorWindow editor(services, slotTable, owner);
  editor.Load();
}

}  // namespace sv
