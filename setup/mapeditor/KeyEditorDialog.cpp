/*
 * Runs a fixed-size modal Qt dialog that captures one key chord for a map editor row. A read-only
 * line edit passes every press, release and typed character to the key editor presenter. A 50 ms
 * timer keeps focus on that box and asks the presenter to poll. The presenter sends its form back
 * through Present, which fills three framed labels, the capture box and the title. The title-bar
 * close and Escape both go through Form_QueryUnload, so the window stays open until Apply or
 * Cancel has cleared the presenter's guard.
 */
#include "KeyEditorDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>

#include "QtVirtualKeys.h"
#include "SetupPictures.h"

namespace sv {

namespace {

// The widget rectangles below are absolute pixel positions inside this fixed client area.
constexpr QSize kClientSize(380, 206);
constexpr int kPollMilliseconds = 50;

// Passing the byte count converts the whole std::string without relying on a terminating zero.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CaptureBox::CaptureBox(KeyEditorPresenter& presenter, QWidget* parent)
    : QLineEdit(parent), presenter_(presenter) {
  setReadOnly(true);
  setContextMenuPolicy(Qt::NoContextMenu);
}

// Accepting ShortcutOverride makes Qt deliver the key as an ordinary KeyPress to this box, so no
// shortcut or default button acts on it.
bool CaptureBox::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    event->accept();  // every key comes here, none is a shortcut
    return true;
  }
  if (event->type() == QEvent::KeyPress) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QLineEdit::event(event);
}

void CaptureBox::keyPressEvent(QKeyEvent* event) {
  // KeyDown must run before CharacterTyped, because the digit check in CharacterTyped needs this
  // key recorded as newly down. Modifier keys bring empty text and pass no character.
  event->accept();
  const int mask = ShiftMaskOf(*event);
  if (auto key = VirtualKeyOf(*event)) presenter_.KeyDown(*key, mask);
  const QString text = event->text();
  if (text.size() == 1) presenter_.CharacterTyped(text.front().unicode(), mask);
}

void CaptureBox::keyReleaseEvent(QKeyEvent* event) {
  event->accept();
  // Qt can pair each auto-repeated press with a release; skipping those releases keeps a held key
  // recorded as down.
  if (event->isAutoRepeat()) return;
  if (auto key = VirtualKeyOf(*event)) presenter_.KeyUp(*key, ShiftMaskOf(*event));
}

KeyEditorDialog::KeyEditorDialog(const KeyboardState& keyNames, KeyEditorHost& host,
                                 KeyEditorTarget target, QWidget* parent)
    : QDialog(parent), presenter_(keyNames, host, *this, std::move(target)) {
  // A fixed single border without a close command.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(kClientSize);
  setWindowIcon(QApplication::windowIcon());
  setFont(QFont("MS Sans Serif", 8));

  // What the background picture names beside each field.
  const std::pair<const char*, int> captions[] = {
      {"Application", 35}, {"Remote Button", 67}, {"Current key", 95}, {"New key", 126}};
  for (const auto& [text, top] : captions) {
    auto* caption = new QLabel(text, this);
    caption->setGeometry(20, top, 88, 14);
  }
  program_ = Field(QRect(112, 32, 249, 20));
  button_ = Field(QRect(112, 64, 249, 20));
  parameters_ = Field(QRect(112, 92, 249, 20));
  // presenter_ is declared before the widget pointers, so it is fully built when the box takes a
  // reference to it.
  capture_ = new CaptureBox(presenter_, this);
  capture_->setGeometry(112, 122, 249, 22);
  apply_ = new PictureButton("Apply", this);
  apply_->setGeometry(224, 180, 52, 20);
  cancel_ = new PictureButton("Cancel", this);
  cancel_->setGeometry(304, 180, 52, 20);
  for (QWidget* button : {static_cast<QWidget*>(apply_), static_cast<QWidget*>(cancel_)}) {
    button->setFocusPolicy(Qt::NoFocus);  // the key events all go to the capture box
  }
  connect(apply_, &QAbstractButton::clicked, this, [this] { presenter_.Cmd_app_Click(); });
  connect(cancel_, &QAbstractButton::clicked, this, [this] { presenter_.Cmd_Del_Click(); });

  poll_.setInterval(kPollMilliseconds);
  // Focus is taken back on every tick, so key events keep reaching the capture box even after a
  // click elsewhere.
  connect(&poll_, &QTimer::timeout, this, [this] {
    capture_->setFocus();
    presenter_.PollKeys();
  });
  // This must follow the widget creation, because its Refresh calls Present, which writes into the
  // labels and the capture box.
  presenter_.Form_Load();
  capture_->setFocus();
  poll_.start();
}

QLabel* KeyEditorDialog::Field(QRect geometry) {
  auto* field = new QLabel(this);
  field->setGeometry(geometry);
  field->setFrameStyle(QFrame::Box | QFrame::Plain);
  field->setAutoFillBackground(true);
  return field;
}

void KeyEditorDialog::Present(const KeyEditorForm& form) {
  setWindowTitle(FromUtf8(form.title));
  program_->setText(FromUtf8(form.target.program));
  button_->setText(FromUtf8(form.target.button));
  parameters_->setText(FromUtf8(form.target.parameters));
  const QString capture = FromUtf8(form.capture);
  // The text is rewritten only when it changes, so a poll every 50 ms does not keep resetting the
  // cursor. end(false) places the cursor at the end without a selection.
  if (capture_->text() != capture) {
    capture_->setText(capture);
    capture_->end(false);
  }
}

void KeyEditorDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(212, 222, 236));
}

// Stopping the timer first means no poll reaches the presenter after the dialog has closed. While
// the guard holds, ignore() leaves the window open.
void KeyEditorDialog::closeEvent(QCloseEvent* event) {
  if (presenter_.Form_QueryUnload()) {
    poll_.stop();
    event->accept();
    done(QDialog::Accepted);
  } else {
    event->ignore();
  }
}

void KeyEditorDialog::reject() {
  // Escape arrives here and is held by the same guard as the title-bar close.
  if (presenter_.Form_QueryUnload()) QDialog::reject();
}

}  // namespace sv
