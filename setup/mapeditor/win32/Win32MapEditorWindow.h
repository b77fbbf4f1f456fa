#pragma once

#include <windows.h>

#include <functional>

#include "MapEditorPresenter.h"
#include "Win32Dialog.h"

namespace sv {

// The map editor (mainform) on Windows, laid out in the design's pixels at the screen's scale;
// its presenter holds the map buffer and the behaviour. Modal over its owner; its close box
// closes it as Cancel does.
class Win32MapEditorWindow final : public MapEditorView {
 public:
  enum Control { kAppList = 100, kListView1, kCmdMod, kCmdOk, kCmdCancel, kCaptions = 200 };

  Win32MapEditorWindow(SetupServices& services, SlotTable& slotTable, HWND owner);
  ~Win32MapEditorWindow() override;

  MapEditorPresenter& presenter() { return presenter_; }
  // Form_Load, then the window shows modally until Save, Cancel or its close; false when the
  // setup tool must end instead.
  bool Load();

  void Present(const MapEditorForm& form) override;
  void ShowKeyEditor(const KeyEditorTarget& target) override;
  void Unload() override { dialog_.End(); }
  void EndSetupTool() override;

  // Run once each window stands on the screen, with its handle: this one and each key editor.
  std::function<void(HWND)> onShown;
  std::function<void(HWND)> onKeyEditorShown;

 private:
  static LRESULT CALLBACK ProgramListProcedure(HWND list, UINT message, WPARAM w, LPARAM l,
                                               UINT_PTR id, DWORD_PTR self);
  LRESULT Notified(const NMHDR& header);

  SetupServices& services_;
  Win32Dialog dialog_;
  MapEditorPresenter presenter_;
  bool presenting_ = false;  // the list's changes made by Present tell the presenter nothing
};

// Shows the map editor modally over `owner`.
void ShowMapEditor(SetupServices& services, SlotTable& slotTable, HWND owner);

}  // namespace sv
