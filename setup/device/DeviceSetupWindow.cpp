/*
 * Builds the setup window at fixed design-pixel positions: one row of controls per slot (program
 * list, path box, Browse button, face button), a speed track with its knob, and Open, Ok and
 * Cancel buttons. Every user action goes to `presenter_`, with the slot index where one applies.
 * The presenter answers through `Present`, which rewrites a widget only where the form differs
 * from what it shows. `Load` must run first, so that `Form_Load` can refuse before anything
 * appears. Closing the window asks `Form_QueryUnload`, which can keep it open.
 */
#include "DeviceSetupWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include "SetupPictures.h"
#include "SpeedSlider.h"

namespace sv {

namespace {

constexpr QSize kClientSize(515, 532);
constexpr int kListHeight = 21;
// Each per-slot table holds one top coordinate per slot, in slot order; the rows sit about 109
// pixels apart (37, 146, 255).
constexpr std::array<int, kSlotCount> kCaptionTop = {37, 146, 255};
constexpr std::array<int, kSlotCount> kListTop = {34, 141, 252};
constexpr std::array<int, kSlotCount> kPathCaptionTop = {68, 177, 286};
constexpr std::array<int, kSlotCount> kBrowseTop = {62, 171, 280};
constexpr std::array<int, kSlotCount> kPathTop = {94, 202, 311};
constexpr std::array<int, kSlotCount> kFaceTop = {31, 140, 249};
constexpr std::array<int, kSlotCount> kHintTop = {89, 198, 307};
const QRect kTrack(74, 398, 109, 34);
constexpr int kKnobTop = 400;
constexpr QSize kKnobSize(kKnobWidth, 21);
const QRect kOpen(346, 402, 78, 25);
const QRect kOk(298, 486, 78, 25);
const QRect kCancel(392, 486, 78, 25);
constexpr QSize kBrowseSize(720, 480);

// Passes the string's length explicitly, so the conversion does not depend on a terminator.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), text.size()); }

// The file dialog's first filter shows only what may be run: directories, and files with the
// execute bit.
class ExecutablesFilter final : public QSortFilterProxyModel {
 public:
  explicit ExecutablesFilter(QObject* parent) : QSortFilterProxyModel(parent) {}

  // invalidateFilter re-runs filterAcceptsRow over the rows already loaded, so switching filters
  // takes effect at once.
  void ShowExecutablesOnly(bool only) {
    executablesOnly_ = only;
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    // With the filter off, or with a source that is not a QFileSystemModel, every row passes.
    if (!executablesOnly_ || files == nullptr) return true;
    const QFileInfo info = files->fileInfo(files->index(row, 0, parent));
    // Directories always pass so the user can still navigate into them.
    return info.isDir() || info.isExecutable();
  }

 private:
  // Starts on because the dialog opens with its first filter selected.
  bool executablesOnly_ = true;
};

// The file dialog's detail list as wide as its columns need: size, type and date as wide as
// what they show, the name taking the rest.
void ShowWholeColumns(QFileDialog& dialog) {
  dialog.resize(kBrowseSize);
  // The detail view is found by its object name inside Qt's own widget dialog; if no such child
  // exists, only the dialog's size is set.
  auto* details = dialog.findChild<QTreeView*>("treeView");
  if (details == nullptr) return;
  QHeaderView* header = details->header();
  // With the last section no longer stretching, the date column stays as wide as its contents and
  // column 0 (the name) takes the spare width.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int column = 1; column < header->count(); ++column) {
    header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  }
}

}  // namespace

DeviceSetupWindow::DeviceSetupWindow(SetupServices& services,
                                     std::function<void(QWidget&)> showEditor)
    : presenter_(services, *this), showEditor_(std::move(showEditor)) {
  // A fixed single border with a minimise button and no maximise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // Together with MSWindowsFixedSizeDialogHint, this keeps the user from resizing the window.
  setFixedSize(kClientSize);
  setWindowIcon(QApplication::windowIcon());
  setFont(QFont("MS Sans Serif", 8));
  setAttribute(Qt::WA_QuitOnClose);

  for (int slot = 0; slot < kSlotCount; ++slot) {
    const std::size_t i = Index(slot);
    Caption("Application List:", QRect(24, kCaptionTop[i], 100, 14), Qt::black);
    Caption("Multi media program Path:", QRect(23, kPathCaptionTop[i], 200, 14), Qt::black);
    // A two-line caption wraps and centres its text, with the font shrunk until the text fits 92
    // by 28 pixels.
    Caption("Press icon to launch program", QRect(396, kHintTop[i], 92, 28), Qt::red, true);

    SlotControls& controls = slots_[i];
    controls.programs = new ProgramList(this);
    controls.programs->setGeometry(128, kListTop[i], 254, kListHeight);
    controls.path = new QLineEdit(this);
    controls.path->setGeometry(24, kPathTop[i], 358, kListHeight);
    // Base colours the text area and Button colours the combo box's face, so both boxes show the
    // same background.
    for (QWidget* box :
         {static_cast<QWidget*>(controls.programs), static_cast<QWidget*>(controls.path)}) {
      QPalette palette = box->palette();
      palette.setColor(QPalette::Base, kListBackground);
      palette.setColor(QPalette::Button, kListBackground);
      box->setPalette(palette);
    }
    controls.browse = new PictureButton("Browse", this);
    controls.browse->setGeometry(317, kBrowseTop[i], 65, 25);
    controls.face = new SlotFaceButton(this);
    controls.face->setGeometry(398, kFaceTop[i], 88, 54);

    // activated fires only on the user's choice, never on setCurrentIndex, so Present's updates do
    // not come back to the presenter as clicks.
    connect(controls.programs, &QComboBox::activated, this,
            [this, slot](int entry) { presenter_.cboAppList_Click(slot, entry); });
    // textEdited, unlike textChanged, ignores setText; toStdString hands the presenter UTF-8.
    connect(controls.path, &QLineEdit::textEdited, this, [this, slot](const QString& text) {
      presenter_.label1_Change(slot, text.toStdString());
    });
    connect(controls.browse, &QAbstractButton::clicked, this,
            [this, slot] { presenter_.Cmd_Browse_Click(slot); });
    connect(controls.face, &QAbstractButton::clicked, this,
            [this, slot] { presenter_.Cmd_App_Click(slot); });
  }

  track_ = new SpeedTrack(this);
  track_->setGeometry(kTrack);
  track_->Connect(presenter_);
  knob_ = new SpeedKnob(this);
  knob_->setGeometry(QRect(QPoint(qRound(kKnobDesignLeft), kKnobTop), kKnobSize));
  knob_->setToolTip("Adjust mouse movement speed");
  knob_->Connect(presenter_);
  // Keeps the knob above the track where the two overlap, so a press on the knob reaches the knob
  // and not the track.
  knob_->raise();

  open_ = new PictureButton("OPEN", this);
  open_->setGeometry(kOpen);
  ok_ = new PictureButton("Ok", this);
  ok_->setGeometry(kOk);
  cancel_ = new PictureButton("Cancel", this);
  cancel_->setGeometry(kCancel);
  connect(open_, &QAbstractButton::clicked, this, [this] { presenter_.cmd_edit_Click(); });
  connect(ok_, &QAbstractButton::clicked, this, [this] { presenter_.CMDOK_Click(); });
  connect(cancel_, &QAbstractButton::clicked, this, [this] { presenter_.Cmd_cancel_Click(); });
}

void DeviceSetupWindow::Caption(const QString& text, QRect room, QColor colour, bool twoLines) {
  auto* label = new QLabel(text, this);
  label->setWordWrap(twoLines);
  if (twoLines) {
    label->setGeometry(room);
    label->setAlignment(Qt::AlignCenter);
    // Shrinks the window's font in half-point steps until the wrapped text fits the room.
    label->setFont(FittingFont(font(), text, room.size(), Qt::AlignCenter | Qt::TextWordWrap));
  } else {
    // A one-line caption keeps the window's font and takes the width its text needs.
    label->setGeometry(QRect(room.topLeft(), room.size().expandedTo(label->sizeHint())));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
}

bool DeviceSetupWindow::Load() {
  // When Form_Load fails, the window is never shown and the caller ends the tool.
  if (!presenter_.Form_Load()) return false;
  // Until the window manager has framed it, the window knows only its own size: centred on
  // that, the frame would hang below the middle by half its title bar.
  WhenFramed(*this, [this] { presenter_.CentreWindow(); });
  show();
  return true;
}

void DeviceSetupWindow::Present(const DeviceSetupForm& form) {
  setWindowTitle(FromUtf8(form.title));
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const SlotForm& shown = form.appSlots[Index(slot)];
    SlotControls& controls = slots_[Index(slot)];
    QStringList programs;
    for (const auto& program : shown.programs) programs << FromUtf8(program);
    {
      // Silences the list's signals while it is refilled and reselected; they come back when the
      // blocker leaves scope.
      const QSignalBlocker quiet(controls.programs);
      QStringList listed;
      for (int entry = 0; entry < controls.programs->count(); ++entry) {
        listed << controls.programs->itemText(entry);
      }
      // The list is rebuilt only when its entries differ, so an unchanged list is not cleared on
      // every Present.
      if (listed != programs) {
        controls.programs->clear();
        controls.programs->addItems(programs);
      }
      // Under QComboBox's own rule, an index of -1 shows no entry.
      controls.programs->setCurrentIndex(shown.selected);
    }
    const QString path = FromUtf8(shown.pathBox);
    // setText moves the cursor to the end, so it runs only when the text differs; otherwise a
    // Present during typing would jump the cursor.
    if (controls.path->text() != path) controls.path->setText(path);
    controls.face->SetLook(shown.face);
  }
  // knobLeft is fractional in the form and rounded to a whole pixel here.
  knob_->move(qRound(form.knobLeft), kKnobTop);
  knob_->SetPressed(form.knobPressed);
  track_->SetBorder(form.trackBorder);
}

Size DeviceSetupWindow::FrameSize() {
  // Until the window manager has framed the window, frameGeometry is the same as geometry.
  const QSize size = frameGeometry().size();
  return {size.width(), size.height()};
}

void DeviceSetupWindow::MoveTo(Point topLeft) { move(topLeft.x, topLeft.y); }

std::optional<std::string> DeviceSetupWindow::BrowseForProgram(const std::string& startDirectory) {
  QFileDialog dialog(this, "Open", FromUtf8(startDirectory));
  // The proxy model and the detail-view tweaks only work on Qt's own dialog, not on the
  // platform's.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Both filters match every name: the execute-bit check in ExecutablesFilter is what tells them
  // apart, switched by filterSelected.
  const QStringList filters = {"Executable files (*)", "All files (*)"};
  dialog.setNameFilters(filters);
  auto* executables = new ExecutablesFilter(&dialog);
  dialog.setProxyModel(executables);
  ShowWholeColumns(dialog);
  connect(&dialog, &QFileDialog::filterSelected, executables,
          [executables, filters](const QString& filter) {
            executables->ShowExecutablesOnly(filter == filters.first());
          });
  // A cancelled dialog, or one accepted with no file, returns no path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first().toStdString();
}

void DeviceSetupWindow::ShowEditor() { showEditor_(*this); }

void DeviceSetupWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawSetupBackground(painter, rect());
}

void DeviceSetupWindow::closeEvent(QCloseEvent* event) {
  // When the presenter refuses the unload, the event is ignored and the window stays open.
  if (presenter_.Form_QueryUnload()) {
    event->accept();
  } else {
    event->ignore();
  }
}

}  // namespace sv
