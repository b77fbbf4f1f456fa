/*
 * Builds the Qt map editor dialog at fixed pixel positions and hands each user action on its
 * widgets to the presenter. The presenter redraws the dialog by calling Present with a
 * MapEditorForm. The presenter gets this window as its view, so it calls Present, ShowKeyEditor,
 * Unload and EndSetupTool back on it. Load and LoadModeless run Form_Load first and show the
 * window only when it succeeds. Present blocks widget signals while it rewrites them, so its own
 * changes never come back to the presenter as clicks. An event filter on the program list lets
 * only Up and Down move it, and both go through the presenter.
 */
#include "MapEditorWindow.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "KeyEditorDialog.h"
#include "SetupPictures.h"

namespace sv {

namespace {

// Client size in pixels; setFixedSize below pins the window to it, so it cannot be resized.
constexpr QSize kClientSize(491, 290);

// Passes the byte count, so the whole string is converted rather than stopping at a first zero
// byte.
QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The presenter is built with this window as its view; the widgets it will present into are
// created in the body below.
MapEditorWindow::MapEditorWindow(SetupServices& services, SlotTable& slotTable, QWidget* parent)
    : QDialog(parent), services_(services), presenter_(services, *this, slotTable) {
  // A fixed single border without minimise or maximise button.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  // Application-modal blocks input to the other windows, also when LoadModeless uses show()
  // instead of exec().
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(kClientSize);
  setWindowIcon(QApplication::windowIcon());
  setFont(QFont("MS Sans Serif", 8));

  Caption("Application", QRect(26, 35, 57, 13));
  Caption("Remote Button", QRect(26, 64, 73, 13));
  Caption("Value", QRect(166, 64, 57, 13));

  programs_ = new ProgramList(this);
  programs_->setGeometry(104, 32, 273, 19);
  programs_->setEditable(false);
  // Base and Button both get the list colour, so the closed combo box shows it too and not only
  // its popup.
  QPalette palette = programs_->palette();
  palette.setColor(QPalette::Base, kListBackground);
  palette.setColor(QPalette::Button, kListBackground);
  programs_->setPalette(palette);
  // Key presses on the combo box go through eventFilter first, which swallows them.
  programs_->installEventFilter(this);
  // activated fires only for a user's choice, so the setCurrentIndex call in Present cannot
  // trigger it.
  connect(programs_, &QComboBox::activated, this,
          [this](int entry) { presenter_.App_List_Click(entry); });

  rows_ = new QTreeWidget(this);
  rows_->setGeometry(24, 80, 377, 145);
  rows_->setColumnCount(2);
  rows_->setHeaderLabels({"Remote Button", "Parameters"});
  rows_->setRootIsDecorated(false);
  rows_->setSelectionMode(QAbstractItemView::SingleSelection);
  rows_->header()->resizeSection(0, 120);
  // A press and a change of the current item both report the row, so one mouse press can report
  // the same row twice. Keyboard moves report only through currentItemChanged, and a cleared
  // current item reports -1.
  connect(rows_, &QTreeWidget::itemPressed, this,
          [this](QTreeWidgetItem* item) { presenter_.ListView1_Click(RowOf(item)); });
  connect(rows_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { presenter_.ListView1_Click(RowOf(item)); });
  connect(rows_, &QTreeWidget::itemDoubleClicked, this,
          [this] { presenter_.ListView1_DblClick(); });

  modify_ = new PictureButton("Modify", this);
  modify_->setGeometry(408, 80, 52, 20);
  // Alt+S and Alt+C press them.
  save_ = new PictureButton("&Save", this);
  save_->setGeometry(296, 264, 62, 20);
  cancel_ = new PictureButton("&Cancel", this);
  cancel_->setGeometry(392, 264, 62, 20);
  // Acts on mouse-down to match cmd_mod_MouseDown, then lets the button spring back up.
  connect(modify_, &QAbstractButton::pressed, this, [this] {
    presenter_.cmd_mod_MouseDown();
    modify_->setDown(false);
  });
  connect(save_, &QAbstractButton::clicked, this, [this] { presenter_.Cmd_OK_Click(); });
  connect(cancel_, &QAbstractButton::clicked, this, [this] { presenter_.Cmd_Cancel_Click(); });
}

// expandedTo widens or heightens the room but never shrinks it: a 73-pixel room whose text needs
// 80 pixels becomes 80 wide.
void MapEditorWindow::Caption(const QString& text, QRect room) {
  // Every caption keeps the window's font and takes the width its text needs.
  auto* label = new QLabel(text, this);
  label->setGeometry(QRect(room.topLeft(), room.size().expandedTo(label->sizeHint())));
}

// Gives -1 for a null item, as indexOfTopLevelItem does for an item that is not a top-level row.
int MapEditorWindow::RowOf(QTreeWidgetItem* item) const {
  return item == nullptr ? -1 : rows_->indexOfTopLevelItem(item);
}

// exec blocks until the dialog closes, and the result is true however it closed.
bool MapEditorWindow::Load() {
  if (!presenter_.Form_Load()) return false;
  exec();
  return true;
}

bool MapEditorWindow::LoadModeless() {
  if (!presenter_.Form_Load()) return false;
  show();
  return true;
}

// The program list is rebuilt only when its texts differ from form.programs; its index is set
// every time. Rows are recreated only when their count changes, and otherwise the existing items
// get new texts: five shown rows and a five-row form reuse all five items, while a six-row form
// clears them and builds six.
void MapEditorWindow::Present(const MapEditorForm& form) {
  setWindowTitle(FromUtf8(form.title));
  {
    // This blocker is scoped to the braces, so it is released before rows_ is blocked.
    const QSignalBlocker quiet(programs_);
    QStringList programs;
    for (const auto& program : form.programs) programs << FromUtf8(program);
    QStringList listed;
    for (int entry = 0; entry < programs_->count(); ++entry) listed << programs_->itemText(entry);
    if (listed != programs) {
      programs_->clear();
      programs_->addItems(programs);
    }
    programs_->setCurrentIndex(form.selectedProgram);
  }
  const QSignalBlocker quiet(rows_);
  // After a clear, topLevelItem returns null for every index, so the loop creates each item anew.
  if (rows_->topLevelItemCount() != static_cast<int>(form.rows.size())) rows_->clear();
  for (std::size_t i = 0; i < form.rows.size(); ++i) {
    QTreeWidgetItem* item = rows_->topLevelItem(static_cast<int>(i));
    if (item == nullptr) item = new QTreeWidgetItem(rows_);
    item->setText(0, FromUtf8(form.rows[i].button));
    item->setText(1, FromUtf8(form.rows[i].parameters));
  }
  // Expects selectedRow to be -1 or an index into form.rows; -1 leaves no current item and nothing
  // selected.
  rows_->clearSelection();
  rows_->setCurrentItem(form.selectedRow < 0 ? nullptr : rows_->topLevelItem(form.selectedRow));
  if (form.selectedRow >= 0) rows_->topLevelItem(form.selectedRow)->setSelected(true);
  rows_->viewport()->update();
  modify_->setDown(form.modifyPressed);
}

// The presenter is passed as the editor's host; the dialog lives on the stack and is destroyed
// once exec returns.
void MapEditorWindow::ShowKeyEditor(const KeyEditorTarget& target) {
  KeyEditorDialog editor(*services_.platform().keyboard, presenter_, target, this);
  editor.exec();
}

// Asks the application's event loop to end with code 1, then closes this dialog.
void MapEditorWindow::EndSetupTool() {
  QCoreApplication::exit(1);
  close();
}

// Every key press on the program list is consumed, so typing a letter cannot jump to a matching
// program. The presenter decides the new index for Up and Down; all other events go on to QDialog.
bool MapEditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == programs_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Up) presenter_.App_List_Step(-1);
    if (key == Qt::Key_Down) presenter_.App_List_Step(+1);
    return true;  // every other key is discarded
  }
  return QDialog::eventFilter(watched, event);
}

// Fills the whole window with one fixed colour, whatever region the event names.
void MapEditorWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(212, 222, 236));
}

// The window is a local, and Load's result is dropped: a false result just returns without showing
// anything.
void ShowMapEditor(SetupServices& services, SlotTable& slotTable, QWidget& parent) {
  MapEditorWindow editor(services, slotTable, &parent);
  editor.Load();
}

}  // namespace sv
