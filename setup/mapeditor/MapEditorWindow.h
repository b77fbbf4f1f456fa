#pragma once

#include <QComboBox>
#include <QDialog>
#include <QTreeWidget>

#include "MapEditorPresenter.h"
#include "SetupControls.h"

namespace sv {

// The Qt window of the map editor (mainform), laid out in the design's pixels; its presenter
// holds the map buffer and the behaviour.
class MapEditorWindow final : public QDialog, public MapEditorView {
 public:
  MapEditorWindow(SetupServices& services, SlotTable& slotTable, QWidget* parent);

  MapEditorPresenter& presenter() { return presenter_; }
  // Form_Load, then the window shows modally until Save, Cancel or its close; false when the
  // setup tool must end instead.
  bool Load();
  // Form_Load, then the window shows without waiting (for tests).
  bool LoadModeless();

  void Present(const MapEditorForm& form) override;
  void ShowKeyEditor(const KeyEditorTarget& target) override;
  void Unload() override { close(); }
  void EndSetupTool() override;

  QComboBox& App_List() { return *programs_; }
  QTreeWidget& ListView1() { return *rows_; }
  PictureButton& cmd_mod() { return *modify_; }
  PictureButton& Cmd_OK() { return *save_; }
  PictureButton& Cmd_Cancel() { return *cancel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void Caption(const QString& text, QRect room);
  int RowOf(QTreeWidgetItem* item) const;

  SetupServices& services_;
  MapEditorPresenter presenter_;
  QComboBox* programs_ = nullptr;
  QTreeWidget* rows_ = nullptr;
  PictureButton* modify_ = nullptr;
  PictureButton* save_ = nullptr;
  PictureButton* cancel_ = nullptr;
};

// Shows the map editor modally over `parent`.
void ShowMapEditor(SetupServices& services, SlotTable& slotTable, QWidget& parent);

}  // namespace sv
