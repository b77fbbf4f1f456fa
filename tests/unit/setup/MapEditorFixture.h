#pragma once

#include <functional>
#include <vector>

#include "MapEditorPresenter.h"
#include "SetupFixture.h"

namespace sv::testing {

// The map editor window as the presenter sees it; the key editor it opens runs `whileEditing`
// (what its Apply would do, or nothing for Cancel) and closes.
class FakeMapEditorView final : public MapEditorView {
 public:
  void Present(const MapEditorForm&) override { ++presented; }
  void ShowKeyEditor(const KeyEditorTarget& target) override {
    opened.push_back(target);
    if (whileEditing) whileEditing();
  }
  void Unload() override { unloaded = true; }
  void EndSetupTool() override { ended = true; }

  std::function<void()> whileEditing;
  int presented = 0;
  std::vector<KeyEditorTarget> opened;
  bool unloaded = false;
  bool ended = false;
};

struct MapEditorBench : SetupBench {
  std::string Map() const { return *sim.files.Content(paths.mapFile); }
  void LoadEditorOrFail() {
    ASSERT_TRUE(editor.Form_Load()) << ::testing::PrintToString(sim.messages.texts());
  }
  // Selects the program and row, and applies `code` through the key editor with `text` shown.
  void Change(int program, int row, const std::string& code, const std::string& text = "") {
    editor.App_List_Click(program);
    editor.ListView1_Click(row);
    editorView.whileEditing = [this, code, text] {
      editor.SaveMapFile(code);
      editor.ShowCaptureInRow(text);
    };
    editor.cmd_mod_MouseDown();
    editorView.whileEditing = nullptr;
  }

  SlotTable slotTable{};
  FakeMapEditorView editorView;
  MapEditorPresenter editor{services, editorView, slotTable};
};

}  // namespace sv::testing
