/*
 * Drives the map editor window. Form_Load reads the map file into buffer_ and fills the shared
 * slot table and the program list. Selecting a program rebuilds the button rows from a fresh read
 * of the file, and each row's parameters text comes from the slot table. The key editor runs
 * modally inside ShowKeyEditor and calls SaveMapFile and ShowCaptureInRow back as its host. Edits
 * change buffer_ and the slot table in memory, and only Cmd_OK_Click writes the buffer to disk.
 */
#include "MapEditorPresenter.h"

#include "KeyNames.h"
#include "MapFile.h"
#include "WindowTitles.h"

namespace sv {

MapEditorPresenter::MapEditorPresenter(SetupServices& services, MapEditorView& view,
                                       SlotTable& slotTable)
    : services_(services), view_(view), slots_(slotTable) {}

bool MapEditorPresenter::Form_Load() {
  form_ = {};
  form_.title = std::string(kEditorTitle);
  auto map = services_.OpenMapFile();  // LoadMapBuffer
  if (!map) {
    EndWithOpenError();
    return false;
  }
  buffer_ = std::move(*map);
  ParseMapBuffer(buffer_, slots_);
  // The list comes from a second open. If that open fails the list stays empty, and
  // SelectProgram(0) then leaves no program selected.
  if (auto text = services_.OpenMapFile()) form_.programs = ProgramNames(*text);  // FillProgramList
  SelectProgram(0);
  return true;
}

void MapEditorPresenter::EndWithOpenError() {
  services_.ShowWarning(kOpenMapFileError);
  view_.EndSetupTool();
}

void MapEditorPresenter::App_List_Click(int entry) { SelectProgram(entry); }

// A step past either end keeps the current selection.
void MapEditorPresenter::App_List_Step(int delta) {
  const int entry = form_.selectedProgram + delta;
  if (entry < 0 || entry >= static_cast<int>(form_.programs.size())) return;
  SelectProgram(entry);
}

void MapEditorPresenter::SelectProgram(int entry) {
  // An out-of-range entry clears the program selection. The rows and the row selection are reset
  // either way.
  form_.selectedProgram =
      entry >= 0 && entry < static_cast<int>(form_.programs.size()) ? entry : -1;
  form_.selectedRow = -1;
  FillButtonRows();
  Refresh();
}

void MapEditorPresenter::FillButtonRows() {
  form_.rows.clear();
  if (form_.selectedProgram < 0) return;
  // Button names come from the file as it reads now, not from buffer_. Their parameters come from
  // the slot table, which holds applied edits.
  auto text = services_.OpenMapFile();
  if (!text) return;
  const auto& program = form_.programs[static_cast<std::size_t>(form_.selectedProgram)];
  for (const auto& section : SectionsOf(*text, program)) {
    const std::size_t firstRow = form_.rows.size();
    for (const auto& line : section.lines) form_.rows.push_back({line.button, {}});
    // Each section's rows take their codes from that section's own slot, starting at the row where
    // the section began.
    FillActionColumn(section.id, firstRow);
  }
}

void MapEditorPresenter::FillActionColumn(std::string_view programId, std::size_t firstRow) {
  const auto slot = SlotOfProgramId(programId);
  // An id outside "000" to "099" leaves the section's parameters empty. Only a section's first
  // five rows get a code.
  if (!slot) return;
  const KeyboardState& keyboard = *services_.platform().keyboard;
  for (int row = 1; row <= kButtonsPerProgram; ++row) {
    const std::size_t index = firstRow + static_cast<std::size_t>(row - 1);
    if (index >= form_.rows.size()) break;
    form_.rows[index].parameters =
        ActionDisplayText(keyboard, SlotCode(slots_[static_cast<std::size_t>(*slot)], row));
  }
}

void MapEditorPresenter::ListView1_Click(int row) {
  form_.selectedRow = row >= 0 && row < static_cast<int>(form_.rows.size()) ? row : -1;
  Refresh();
}

void MapEditorPresenter::ListView1_DblClick() { OpenKeyEditor(false); }

void MapEditorPresenter::cmd_mod_MouseDown() { OpenKeyEditor(true); }

void MapEditorPresenter::OpenKeyEditor(bool fromModify) {
  if (form_.selectedRow < 0) {
    // A double click with no row selected does nothing; only Modify warns.
    if (fromModify) services_.ShowWarning(kSelectButtonToModify);
    return;
  }
  form_.modifyPressed = true;
  Refresh();
  const ButtonRowForm& row = form_.rows[static_cast<std::size_t>(form_.selectedRow)];
  view_.ShowKeyEditor({form_.programs[static_cast<std::size_t>(form_.selectedProgram)], row.button,
                       row.parameters});
  // The selection is cleared only after the modal editor returns, because SaveMapFile and
  // ShowCaptureInRow read it while the editor is open.
  form_.selectedRow = -1;
  form_.modifyPressed = false;
  Refresh();
}

void MapEditorPresenter::SaveMapFile(std::string_view code) {
  const std::string& path = services_.paths().mapFile;
  // The file is checked on every Apply. If it is unreadable, the tool ends before anything
  // changes.
  if (!services_.platform().files->CheckReadable(path, kMapFileSizeLimit)) {
    EndWithOpenError();
    return;
  }
  if (form_.selectedProgram < 0 || form_.selectedRow < 0) return;
  const auto& program = form_.programs[static_cast<std::size_t>(form_.selectedProgram)];
  const auto& button = form_.rows[static_cast<std::size_t>(form_.selectedRow)].button;
  const auto at = FindActionCode(buffer_, program, button);
  if (!at) return;
  // The code is written at the offset found in buffer_, replacing the eight characters there.
  buffer_.replace(*at, kActionCodeLength, code.substr(0, kActionCodeLength));
  const int row = form_.selectedRow + 1;
  // The slot is indexed by the list position; positions from 100 on, or rows past five, leave the
  // slot table untouched.
  if (form_.selectedProgram < kProgramSlotCount && row <= kButtonsPerProgram) {
    SetSlotCode(slots_[static_cast<std::size_t>(form_.selectedProgram)], row, code);
  }
}

void MapEditorPresenter::ShowCaptureInRow(std::string_view text) {
  if (form_.selectedRow < 0) return;
  // There is no Refresh here; the view sees the new text at the Present that OpenKeyEditor makes
  // after the editor closes.
  form_.rows[static_cast<std::size_t>(form_.selectedRow)].parameters = std::string(text);
}

void MapEditorPresenter::Cmd_OK_Click() {
  const std::string& path = services_.paths().mapFile;
  // On failure the window stays open and buffer_ keeps its edits, so Save can be tried again.
  if (auto written = services_.platform().files->WriteReplacing(path, buffer_); !written) {
    services_.ShowWarning(
        "The map file " + path +
        " could not be saved, and keeps its former content: " + written.error().message);
    return;
  }
  view_.Unload();
}

void MapEditorPresenter::Cmd_Cancel_Click() {
  // The pressed picture is cleared before the window closes.
  form_.modifyPressed = false;
  Refresh();
  view_.Unload();
}

}  // namespace sv
