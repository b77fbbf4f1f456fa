/*
 * Exercises MapEditorWindow as real Qt widgets over a simulated platform. It covers the fixed
 * layout and captions, which keys move the program list, and the whole capture path from selecting
 * a row, through the modal key editor, to the saved file. Keys are sent straight to widgets with
 * sendEvent, and the test pumps the event loop to wait for the key editor's timed updates. The
 * fixture writes the three-player map before the window is built, so LoadModeless reads it.
 */
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>

#include "KeyEditorDialog.h"
#include "MapEditorWindow.h"
#include "MessageWindow.h"
#include "SetupFixture.h"
#include "WidgetDriving.h"

namespace sv::testing {
namespace {

// Builds one press or release with the given modifiers and delivers it synchronously, so a test
// can hold modifiers across several keys.
void KeyEvent(QWidget& widget, QEvent::Type type, int key, Qt::KeyboardModifiers held,
              const QString& text = {}) {
  QKeyEvent event(type, key, held, text);
  QApplication::sendEvent(&widget, &event);
}

// Lets the key editor's 50 ms poll run until `done`, for at most five seconds.
bool PollUntil(const std::function<bool()>& done) {
  QElapsedTimer waited;
  // Each pass below handles events for at most 20 ms, giving the key editor's poll a chance to
  // fire.
  waited.start();
  while (!done() && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class MapEditorWindowTest : public ::testing::Test, WithApp {
 protected:
  MapEditorWindowTest() { sim.files.PutFile(paths.mapFile, kThreePlayers); }
  void LoadOrFail() {
    ASSERT_TRUE(window.LoadModeless()) << ::testing::PrintToString(sim.messages.texts());
  }
  // Reads one column's text from every top-level row, in display order.
  QStringList Column(int column) {
    QStringList texts;
    for (int row = 0; row < window.ListView1().topLevelItemCount(); ++row) {
      texts << window.ListView1().topLevelItem(row)->text(column);
    }
    return texts;
  }

  SimPlatform sim;
  ConfigPaths paths = ConfigPaths::In("/opt/sonavista/config");
  MessageWindow messages;
  SetupServices services{sim.platform, messages, paths, [](std::string_view) {}};
  SlotTable slotTable{};
  MapEditorWindow window{services, slotTable, nullptr};
};

TEST_F(MapEditorWindowTest, TheWindowAsDesigned) {
  LoadOrFail();
  EXPECT_EQ(window.windowTitle(), "Sonavista - Editor");
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  // Each control sits at a fixed designed rectangle.
  EXPECT_EQ(Geometry(window.App_List()), QRect(104, 32, 273, 19));
  EXPECT_EQ(Geometry(window.ListView1()), QRect(24, 80, 377, 145));
  EXPECT_EQ(Geometry(window.cmd_mod()), QRect(408, 80, 52, 20));
  EXPECT_EQ(Geometry(window.Cmd_OK()), QRect(296, 264, 62, 20));
  EXPECT_EQ(Geometry(window.Cmd_Cancel()), QRect(392, 264, 62, 20));
  EXPECT_EQ(window.ListView1().headerItem()->text(0), "Remote Button");
  EXPECT_EQ(window.ListView1().headerItem()->text(1), "Parameters");
  EXPECT_EQ(window.Cmd_OK().text(), "&Save");
  EXPECT_EQ(window.Cmd_OK().shortcut(), QKeySequence(Qt::ALT | Qt::Key_S));
  EXPECT_EQ(window.Cmd_Cancel().shortcut(), QKeySequence(Qt::ALT | Qt::Key_C));
  EXPECT_EQ(window.App_List().count(), 3);
  EXPECT_EQ(window.App_List().currentText(), "Player A");
  EXPECT_EQ(Column(0), (QStringList{"Play", "Stop", "Mute", "Back", "Fwd"}));
  EXPECT_EQ(Column(1), (QStringList{"SPACEBAR", "CTRL- P", "M", "LEFT ARROW", "RIGHT ARROW"}));
}

TEST_F(MapEditorWindowTest, TheCaptionsShareTheWindowsFontAndShowTheirWholeText) {
  LoadOrFail();
  QStringList captions;
  for (QLabel* label : window.findChildren<QLabel*>()) {
    captions << label->text();
    EXPECT_EQ(label->font(), window.font()) << label->text().toStdString();
    // A label narrower than its size hint would cut its text.
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
  }
  EXPECT_EQ(captions, (QStringList{"Application", "Remote Button", "Value"}));
}

TEST_F(MapEditorWindowTest, OnlyUpAndDownChangeTheProgramFromTheKeyboard) {
  LoadOrFail();
  // A letter key and End, which a combo box normally uses to jump between items, leave the program
  // unchanged.
  PressKey(window.App_List(), Qt::Key_C);
  KeyEvent(window.App_List(), QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
  EXPECT_EQ(window.App_List().currentIndex(), 0);
  PressKey(window.App_List(), Qt::Key_Down);
  PressKey(window.App_List(), Qt::Key_Down);
  EXPECT_EQ(window.App_List().currentIndex(), 2);
  // The presenter follows the keyboard choice, not just the combo box.
  EXPECT_EQ(window.presenter().form().selectedProgram, 2);
  PressKey(window.App_List(), Qt::Key_Up);
  EXPECT_EQ(window.presenter().form().selectedProgram, 1);
}

TEST_F(MapEditorWindowTest, TheKeyEditorCapturesCtrlShiftPAndSaveWritesIt) {
  LoadOrFail();
  window.App_List().setCurrentIndex(1);
  // The test sets the combo's index and also tells the presenter directly.
  window.presenter().App_List_Click(1);
  Click(*window.ListView1().viewport(),
        window.ListView1().visualItemRect(window.ListView1().topLevelItem(4)).center());
  ASSERT_EQ(window.presenter().form().selectedRow, 4);

  bool refusedToClose = false;
  QString shownProgram, shownButton, shownParameters, captured;
  // The key editor runs modally from the Modify click below, so its steps run in this callback
  // while it is shown.
  WhenModalShown([&](QWidget& modal) {
    auto& editor = dynamic_cast<KeyEditorDialog&>(modal);
    shownProgram = editor.Label8().text();
    shownButton = editor.Label11().text();
    shownParameters = editor.Label2().text();
    QWidget& box = editor.label1();
    editor.close();  // the window manager's close, Alt+F4
    // Escape, like the close request above, must leave the dialog open.
    KeyEvent(box, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    KeyEvent(box, QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    refusedToClose = editor.isVisible();
    KeyEvent(box, QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    KeyEvent(box, QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
    // The text carries the control character a keyboard sends for Ctrl+P, as a real event would.
    KeyEvent(box, QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier,
             QString(QChar(0x10)));
    // The capture label updates on the 50 ms poll, so wait for it.
    PollUntil([&] { return editor.label1().text() == "CTRL- SHIFT- P"; });
    KeyEvent(box, QEvent::KeyRelease, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    KeyEvent(box, QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier);
    KeyEvent(box, QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    // Read after all keys are released: the captured combination must stay shown.
    captured = editor.label1().text();
    Click(editor.Cmd_app());
  });
  Click(window.cmd_mod());
  EXPECT_EQ(shownProgram, "Player B");
  EXPECT_EQ(shownButton, "Fwd");
  EXPECT_EQ(shownParameters, "RIGHT ARROW");
  EXPECT_EQ(captured, "CTRL- SHIFT- P");
  EXPECT_TRUE(refusedToClose);
  // After Apply the row shows the captured text, and no row stays selected.
  EXPECT_EQ(Column(1).at(4), "CTRL- SHIFT- P");
  EXPECT_TRUE(window.ListView1().selectedItems().isEmpty());

  Click(window.Cmd_OK());
  std::string expected = kThreePlayers;
  const std::size_t section = expected.find("001App_Name");
  // 13 is the length of "Fwd_ACTION = "; only Player B's Fwd code changes.
  expected.replace(expected.find("Fwd_ACTION = ", section) + 13, 8, "00101150");
  EXPECT_EQ(*sim.files.Content(paths.mapFile), expected);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(MapEditorWindowTest, ModifyWithoutARowWarns) {
  LoadOrFail();
  Click(window.cmd_mod());
  EXPECT_EQ(sim.messages.texts(),
            (std::vector<std::string>{"Please select the remote Button to modify"}));
  // The editor window is still the active modal widget, so no key editor opened over it.
  EXPECT_EQ(QApplication::activeModalWidget(), &window);  // no key editor over it
}

}  // namespace
}  // namespace sv::testing
