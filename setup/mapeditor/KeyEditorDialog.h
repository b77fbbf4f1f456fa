#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "KeyEditorPresenter.h"
#include "SetupControls.h"

namespace sv {

// The capture box (label1): shows the capture, passes every key event to the presenter and
// never takes a typed character.
class CaptureBox final : public QLineEdit {
 public:
  CaptureBox(KeyEditorPresenter& presenter, QWidget* parent);

 protected:
  bool event(QEvent* event) override;  // Tab too, before focus moves on it
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  KeyEditorPresenter& presenter_;
};

// The Qt dialog of the key editor (Editor), laid out in the design's pixels; polls its keys
// every 50 ms and closes only through Apply or Cancel.
class KeyEditorDialog final : public QDialog, public KeyEditorView {
 public:
  KeyEditorDialog(const KeyboardState& keyNames, KeyEditorHost& host, KeyEditorTarget target,
                  QWidget* parent);

  KeyEditorPresenter& presenter() { return presenter_; }
  void Present(const KeyEditorForm& form) override;
  void Unload() override { close(); }

  QLabel& Label8() { return *program_; }
  QLabel& Label11() { return *button_; }
  QLabel& Label2() { return *parameters_; }
  CaptureBox& label1() { return *capture_; }
  PictureButton& Cmd_app() { return *apply_; }
  PictureButton& Cmd_Del() { return *cancel_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  QLabel* Field(QRect geometry);

  KeyEditorPresenter presenter_;
  QLabel* program_ = nullptr;
  QLabel* button_ = nullptr;
  QLabel* parameters_ = nullptr;
  CaptureBox* capture_ = nullptr;
  PictureButton* apply_ = nullptr;
  PictureButton* cancel_ = nullptr;
  QTimer poll_{this};
};

}  // namespace sv
