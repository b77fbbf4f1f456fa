#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "KeyEditorHost.h"
#include "MapBuffer.h"
#include "SetupServices.h"

namespace sv {

inline constexpr std::string_view kOpenMapFileError = "OPEN_MAP_FILE_ERROR";
inline constexpr std::string_view kSelectButtonToModify =
    "Please select the remote Button to modify";

struct ButtonRowForm {
  std::string button;      // "Remote Button"
  std::string parameters;  // "Parameters"
  friend bool operator==(const ButtonRowForm&, const ButtonRowForm&) = default;
};

// What the map editor window shows.
struct MapEditorForm {
  std::string title;
  std::vector<std::string> programs;  // App_List
  int selectedProgram = -1;
  std::vector<ButtonRowForm> rows;  // ListView1
  int selectedRow = -1;
  bool modifyPressed = false;  // cmd_mod shows its pressed picture
};

// The map editor window (mainform): modal over the Device Setup window, fixed single border, no
// minimise or maximise button.
class MapEditorView {
 public:
  virtual ~MapEditorView() = default;

  virtual void Present(const MapEditorForm& form) = 0;
  // The key editor for the selected row, modally; returns when Apply or Cancel has closed it.
  virtual void ShowKeyEditor(const KeyEditorTarget& target) = 0;
  // Closes the window.
  virtual void Unload() = 0;
  // Ends the setup tool (mapping.txt could not be opened; a warning has said so).
  virtual void EndSetupTool() = 0;
};

// The map editor's state and behaviour: the map buffer (the bytes of mapping.txt as loaded, which
// Save writes back whole), the program list, the button rows of the selected program and the
// slot table they show their codes from.
class MapEditorPresenter final : public KeyEditorHost {
 public:
  MapEditorPresenter(SetupServices& services, MapEditorView& view, SlotTable& slotTable);

  // Loads the window: the buffer and slot table from mapping.txt, the program list, the first
  // program's rows. False when the setup tool must end (a warning has said why).
  bool Form_Load();

  // A click on entry `entry` of App_List.
  void App_List_Click(int entry);
  // The Up (-1) or Down (+1) key in App_List; every other key there is discarded.
  void App_List_Step(int delta);
  // A click on row `row` of ListView1 (-1: below the rows).
  void ListView1_Click(int row);
  void ListView1_DblClick();
  // OpenKeyEditor from a mouse press on Modify.
  void cmd_mod_MouseDown();
  // Save: writes the buffer back whole, replacing the file in one step; closes the window unless
  // the write failed, which a warning reports.
  void Cmd_OK_Click();
  // Cancel: closes the window; the buffer's changes are lost.
  void Cmd_Cancel_Click();

  void SaveMapFile(std::string_view code) override;
  void ShowCaptureInRow(std::string_view text) override;

  const MapEditorForm& form() const { return form_; }
  const std::string& buffer() const { return buffer_; }

 private:
  void SelectProgram(int entry);
  void FillButtonRows();
  void FillActionColumn(std::string_view programId, std::size_t firstRow);
  void OpenKeyEditor(bool fromModify);
  void EndWithOpenError();
  void Refresh() { view_.Present(form_); }

  SetupServices& services_;
  MapEditorView& view_;
  SlotTable& slots_;
  MapEditorForm form_;
  std::string buffer_;
};

}  // namespace sv
