// The real Device Setup window, offscreen, driven with the events a user's mouse and keyboard
// send; the platform under it is the simulated one.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>

#include "BuildVersion.h"
#include "DeviceSetupWindow.h"
#include "MapEditorWindow.h"
#include "MessageWindow.h"
#include "SetupFixture.h"
#include "SlotFace.h"
#include "WidgetDriving.h"

namespace sv::testing {
namespace {

// The setup tool installed as SetupBench has it, with the real window and message window.
class DeviceSetupWindowTest : public ::testing::Test, WithApp {
 protected:
  // The constructor writes the three-player map into the simulated files before calling
  // LocateProgramFiles, so every test starts from the same map and program directory. A test that
  // moves the programs directory has to call LocateProgramFiles again.
  DeviceSetupWindowTest() {
    sim.files.PutFile(paths.mapFile, kThreePlayers);
    services.LocateProgramFiles();
  }

  // Writes the device file that Load reads, so call it before LoadOrFail.
  void PutDevice(const std::string& text) { sim.files.PutFile(paths.deviceFile, text); }
  // Stays empty until something writes the device file, which lets a test tell whether OK saved.
  std::optional<std::string> Device() const { return sim.files.Content(paths.deviceFile); }
  DeviceSetupPresenter& presenter() { return window.presenter(); }
  // ASSERT_TRUE in a void helper returns only from the helper. The message texts are printed so
  // that a failed load shows what the window reported.
  void LoadOrFail() {
    ASSERT_TRUE(window.Load()) << ::testing::PrintToString(sim.messages.texts());
  }
  // Collects every entry of the slot's list in order, so one EXPECT_EQ can compare the whole list.
  QStringList Items(int slot) {
    QStringList items;
    for (int i = 0; i < window.cboAppList(slot).count(); ++i) {
      items << window.cboAppList(slot).itemText(i);
    }
    return items;
  }

  // Members are built in declaration order. sim, paths and messages come before services, which is
  // built from them, and window comes last because it is built from services and a lambda that
  // uses slotTable.
  SimPlatform sim;
  ConfigPaths paths = ConfigPaths::In("/opt/sonavista/config");
  MessageWindow messages;
  // The final argument is a callback that ignores the text it receives.
  SetupServices services{sim.platform, messages, paths, [](std::string_view) {}};
  SlotTable slotTable{};
  // The lambda captures this, so the editor opened by the window's edit button gets the fixture's
  // own services and slotTable.
  DeviceSetupWindow window{services,
                           [this](QWidget& parent) { ShowMapEditor(services, slotTable, parent); }};
};

TEST_F(DeviceSetupWindowTest, TheWindowAsDesigned) {
  LoadOrFail();
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), "Sonavista - Device Setup V" SV_VERSION);
  EXPECT_EQ(window.size(), QSize(515, 532));
  EXPECT_TRUE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
  // One top edge per slot for the list, path box, browse button and face. The rows are 107 and
  // then 111 pixels apart (34 → 141 → 252).
  const std::array<int, 3> listTop = {34, 141, 252}, pathTop = {94, 202, 311},
                           browseTop = {62, 171, 280}, faceTop = {31, 140, 249};
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
    // std::array needs a size_t index, while slot stays an int for the Qt accessors and
    // SCOPED_TRACE.
    const auto i = std::size_t(slot);
    EXPECT_EQ(Geometry(window.cboAppList(slot)), QRect(128, listTop[i], 254, 21));
    EXPECT_EQ(Geometry(window.label1(slot)), QRect(24, pathTop[i], 358, 21));
    EXPECT_EQ(Geometry(window.Cmd_Browse(slot)), QRect(317, browseTop[i], 65, 25));
    EXPECT_EQ(Geometry(window.Cmd_App(slot)), QRect(398, faceTop[i], 88, 54));
    EXPECT_EQ(Items(slot), (QStringList{"None", "Player A", "Player B", "Player C"}));
    EXPECT_EQ(window.cboAppList(slot).currentIndex(), 0);
    EXPECT_EQ(window.label1(slot).text(), "No application");
    EXPECT_EQ(window.Cmd_App(slot).text(), QString("Application %1").arg(slot + 1));
    EXPECT_EQ(window.cboAppList(slot).palette().color(QPalette::Base), QColor(160, 230, 250));
  }
  EXPECT_EQ(Geometry(window.track()), QRect(74, 398, 109, 34));
  EXPECT_EQ(Geometry(window.knob()), QRect(118, 400, 11, 21));
  EXPECT_EQ(window.knob().toolTip(), "Adjust mouse movement speed");
  EXPECT_EQ(Geometry(window.cmd_edit()), QRect(346, 402, 78, 25));
  EXPECT_EQ(Geometry(window.CMDOK()), QRect(298, 486, 78, 25));
  EXPECT_EQ(Geometry(window.Cmd_cancel()), QRect(392, 486, 78, 25));
  QStringList captions;
  // Each caption has to appear exactly three times, once per slot.
  for (QLabel* label : window.findChildren<QLabel*>()) captions << label->text();
  EXPECT_EQ(captions.count("Application List:"), 3);
  EXPECT_EQ(captions.count("Multi media program Path:"), 3);
  EXPECT_EQ(captions.count("Press icon to launch program"), 3);
  for (QLabel* label : window.findChildren<QLabel*>()) {
    EXPECT_GE(label->font().pointSizeF(), kSmallestReadablePoints) << label->text().toStdString();
    // Word-wrapped labels are exempt because they may break over lines. Every other label must use
    // the window's font and be at least as wide as its size hint.
    if (!label->wordWrap()) {
      EXPECT_EQ(label->font(), window.font()) << label->text().toStdString();
      EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
  }
}

// A program name as long as a hand-edited map may hold: 263 characters.
const std::string kLongName = [] {
  // Appends the 22-character phrase to the 12-character start until the name reaches 263
  // characters: 12 + 22 × 12 = 276, which substr then cuts to exactly 263.
  std::string name = "Media Player";
  while (name.size() < 263) name += " with a very long name";
  return name.substr(0, 263);
}();

// Each caption is laid out in the room a face would give it. The test checks whether it was
// elided, which font and text it kept, and that the drawn text stays inside kFaceCaptionArea.
TEST_F(DeviceSetupWindowTest, FaceCaptionsKeepTheWindowsFontAndStayOnTheFace) {
  struct Case {
    std::string caption;
    bool elided;
  };
  const Case cases[] = {
      {"Application 1", false},
      {"mpv", false},
      {"VLC media player", false},
      {"Quintessential Player 4", false},
      {"Musicmatch Jukebox 8 Plus", false},
      {"Aprogramnamewithoutanyspacesinitthatnofaceholdsevenwhenbrokenanywhereinitatall", true},
      {kLongName, true},
  };
  const QFont font = window.font();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    // The empty-slot caption uses kEmptySlotCaptionSize and program names use CaptionSize, both at
    // scale 1.0. CentredIn then places that size in the middle of kFaceSize.
    const Size designed = c.caption == "Application 1" ? Scaled(kEmptySlotCaptionSize, 1.0f)
                                                       : CaptionSize(c.caption, 1.0f);
    const Rect room = CentredIn(kFaceSize, designed);
    const FaceCaption laidOut =
        LayOutFaceCaption(font, QString::fromStdString(c.caption),
                          QRect(room.left, room.top, room.width, room.height));
    EXPECT_EQ(laidOut.elided, c.elided);
    // An elided caption ends in U+2026 and may shrink, but not below kSmallestReadablePoints. An
    // unelided one keeps the window's point size and its exact text.
    if (c.elided) {
      EXPECT_TRUE(laidOut.text.endsWith(QChar(0x2026)));
      EXPECT_GE(laidOut.font.pointSizeF(), kSmallestReadablePoints);
    } else {
      EXPECT_EQ(laidOut.font.pointSizeF(), font.pointSizeF());
      EXPECT_EQ(laidOut.text.toStdString(), c.caption);
    }
    // Measures the text with centring and word wrap inside the laid-out room. Whatever font and
    // text the layout chose, the result must lie wholly within kFaceCaptionArea.
    const QRect drawn =
        QFontMetrics(laidOut.font)
            .boundingRect(laidOut.room, Qt::AlignCenter | Qt::TextWordWrap, laidOut.text);
    EXPECT_TRUE(kFaceCaptionArea.contains(drawn))
        << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
  }
}

TEST_F(DeviceSetupWindowTest, ALongProgramNameIsElidedOnTheFaceAndInTheOpenList) {
  // The second map section carries the long name, and the device file puts that name in slot 0.
  sim.files.PutFile(paths.mapFile, MapFile(MapSection("000", "Player A", "player-a") +
                                           MapSection("001", kLongName, "long-player")));
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 5", {{kLongName, "/usr/bin/long-player"}}));
  LoadOrFail();
  SlotFaceButton& face = window.Cmd_App(0);
  EXPECT_TRUE(face.Caption().elided);
  EXPECT_EQ(face.toolTip().toStdString(), kLongName);  // the whole name, on pointing at it

  QComboBox& list = window.cboAppList(0);
  // The open popup's top-level window must lie inside the available screen area. Its width must be
  // at most half the screen's and at least the combo box's.
  list.showPopup();
  QWidget* open = list.view()->window();
  ASSERT_TRUE(open->isVisible());
  const QRect screen = list.screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(open->geometry()))
      << open->x() << "," << open->y() << " " << open->width() << "x" << open->height();
  EXPECT_LE(open->width(), screen.width() / 2);
  EXPECT_GE(open->width(), list.width());
  list.hidePopup();
}

TEST_F(DeviceSetupWindowTest, TheWindowOpensWithItsFrameInTheScreensCentre) {
  LoadOrFail();
  const QRect frame = window.frameGeometry();
  // If the frame and the client geometry were equal, the centring check would prove nothing, so
  // the test stops here.
  ASSERT_NE(frame, window.geometry()) << "the test platform draws no frames";
  // The simulated screen is 1280 x 1024; halves are dropped.
  EXPECT_EQ(frame.topLeft(), QPoint((1280 - frame.width()) / 2, (1024 - frame.height()) / 2));
}

TEST_F(DeviceSetupWindowTest, TheCloseCommandIsRefusedUntilOkHasWrittenDeviceTxt) {
  LoadOrFail();
  // Both window.close() and Cancel are refused, and each adds the same error text, hence two
  // copies. Only OK writes the device file and hides the window.
  window.close();
  Click(window.Cmd_cancel());
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(sim.messages.texts(),
            (std::vector<std::string>(2, "Error !!!  Device Setup Not Save     ")));
  Click(window.CMDOK());
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(Device().has_value());
}

TEST_F(DeviceSetupWindowTest, ChoosingTypingAndSlidingEndUpInDeviceTxt) {
  LoadOrFail();
  // Slot 2 from the keyboard: Player A, then Player B.
  window.cboAppList(1).setFocus();
  // Starting from None at index 0, two Down presses reach Player B at index 2. The path box and
  // the face caption follow the selection.
  PressKey(window.cboAppList(1), Qt::Key_Down);
  PressKey(window.cboAppList(1), Qt::Key_Down);
  EXPECT_EQ(window.label1(1).text(), "/usr/bin/player-b");
  EXPECT_EQ(window.Cmd_App(1).text(), "Player B");
  // Selecting everything first makes the typed path replace the filled-in path instead of being
  // added to it.
  window.label1(1).selectAll();
  Type(window.label1(1), "/home/me/Player B");

  // The knob dragged three steps right, then one track click to the left of it.
  SpeedKnob& knob = window.knob();
  // The arguments are widget, event type, local position, the button that changed, and the buttons
  // held.
  Send(knob, QEvent::MouseButtonPress, {5, 10}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(knob.pressed());
  for (int step = 0; step < 3; ++step) {
    Send(knob, QEvent::MouseMove, {20, 10}, Qt::NoButton, Qt::LeftButton);
  }
  Send(knob, QEvent::MouseButtonRelease, {5, 10}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(knob.pressed());
  // The knob starts at x 118, as TheWindowAsDesigned shows. The expected numbers fit 10.5 pixels
  // per speed step: 118 + 3 × 10.5 = 149.5 for speed 8, and one step back gives 139 for speed 7.
  EXPECT_EQ(knob.x(), 150);  // 149.5 shown on a whole pixel
  EXPECT_EQ(presenter().mouseSpeed(), 8);
  EXPECT_TRUE(window.track().border());
  // Clicking the track at x 10, left of the knob, moves it one step left.
  Click(window.track(), {10, 20});
  EXPECT_EQ(window.knob().x(), 139);
  EXPECT_EQ(presenter().mouseSpeed(), 7);

  Click(window.CMDOK());
  EXPECT_FALSE(window.isVisible());
  // Slots left at None are written as "None" with "No application".
  EXPECT_EQ(Device(), DeviceFile("CTRL MOUSE_MOVEMENT = 7", {{"None", "No application"},
                                                             {"Player B", "/home/me/Player B"},
                                                             {"None", "No application"}}));
}

TEST_F(DeviceSetupWindowTest, TheIconFaceDrawsAnIconMadeForTheScreensPixels) {
  // At ratio 1.5 the icon is 48 device pixels wide. Its even columns are white and its odd ones
  // blue, so every checked pixel has to be one pure colour.
  sim.desktop.pixelRatio = 1.5;
  // Creates the program at the path the device file names.
  sim.files.PutFile("/usr/bin/player-a", "");
  IconImage icon{48, 48, std::vector<std::uint32_t>(48 * 48, 0xFF2060A0), 1.5};
  for (std::size_t y = 0; y < 48; ++y) {
    for (std::size_t x = 0; x < 48; x += 2) icon.argb[y * 48 + x] = 0xFFFFFFFF;  // stripes
  }
  sim.desktop.programIcons["/usr/bin/player-a"] = icon;
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 5", {{"Player A", "/usr/bin/player-a"}}));
  LoadOrFail();
  // The first icon request asked for the screen's ratio of 1.5.
  EXPECT_EQ(sim.desktop.iconRatios.front(), 1.5);
  // Drawn on a face of the screen's pixels, each column of the icon lands on a column of its own.
  QImage face(QSize(88, 54) * 3 / 2, QImage::Format_ARGB32);
  face.setDevicePixelRatio(1.5);
  face.fill(Qt::black);
  window.Cmd_App(0).render(&face);
  // The icon is centred as a 32-point square: (88 − 32) / 2 = 28 gives 42 device pixels, and (54 −
  // 32) / 2 = 11 gives 16 after integer division. top + 24 is the icon's middle row.
  const int left = (88 - 32) / 2 * 3 / 2, top = (54 - 32) / 2 * 3 / 2;
  for (int x = 0; x < 48; ++x) {
    const QColor expected = x % 2 == 0 ? Qt::white : QColor(0x20, 0x60, 0xA0);
    EXPECT_EQ(face.pixelColor(left + x, top + 24), expected) << x;
  }
}

TEST_F(DeviceSetupWindowTest, TheIconFaceShowsTheProgramsIcon) {
  sim.files.PutFile("/usr/bin/player-a", "");
  sim.desktop.programIcons["/usr/bin/player-a"] =
      IconImage{32, 32, std::vector<std::uint32_t>(32 * 32, 0xFF2060A0)};
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 5", {{"Player A", "/usr/bin/player-a"}}));
  LoadOrFail();
  const QImage face = window.Cmd_App(0).grab().toImage();
  // Pixel (44, 27) is the centre of the 88 × 54 face, which lies inside the centred icon.
  EXPECT_EQ(face.pixelColor(44, 27), QColor(0x20, 0x60, 0xA0));
  EXPECT_EQ(window.Cmd_App(0).look().kind, FaceKind::Icon);
}

TEST_F(DeviceSetupWindowTest, BrowseOffersExecutablesFirstFromTheProgramFilesDirectory) {
  QTemporaryDir programs;
  const std::string player = programs.path().toStdString() + "/Player";
  // The shell script gets owner read, write and execute so that it counts as an executable in the
  // directory.
  std::ofstream(player) << "#!/bin/sh\n";
  std::filesystem::permissions(player, std::filesystem::perms::owner_all);
  // A program whose type column reads long.
  const std::string other = programs.path().toStdString() + "/Player.extensionofaplayer";
  std::filesystem::copy_file(player, other);
  // The constructor already located program files with the default directory, so the search runs
  // again for the temporary one.
  sim.files.programsDirectory = programs.path().toStdString();
  services.LocateProgramFiles();
  LoadOrFail();
  bool shown = false;
  int listed = 0;
  std::vector<std::pair<int, QString>> columns;  // each cell's column width and text
  // Runs when a modal window appears. Any modal other than the file dialog is closed straight away
  // so that the click below returns.
  WhenModalShown([&](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    if (dialog == nullptr) {
      modal.close();
      return;
    }
    shown = true;
    EXPECT_EQ(dialog->directory().absolutePath(), programs.path());
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Executable files (*)", "All files (*)"}));
    // Once the directory is listed and laid out, the size, type and date show whole.
    if (auto* details = dialog->findChild<QTreeView*>("treeView")) {
      // The sorting model makes new indexes as the listing comes in: take the root anew.
      QElapsedTimer listing;
      listing.start();
      // Waits up to five seconds, in 20 ms event slices, until both files are listed.
      while (details->model()->rowCount(details->rootIndex()) < 2 && listing.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
      }
      const QModelIndex root = details->rootIndex();
      listed = details->model()->rowCount(root);
      // Forces the layout so the section sizes are final before they are read.
      details->doItemsLayout();
      // Column 0, the name, is skipped. Every other column is recorded once per listed row.
      for (int column = 1; column < details->header()->count(); ++column) {
        for (int row = 0; row < listed; ++row) {
          columns.emplace_back(details->header()->sectionSize(column),
                               details->model()->index(row, column, root).data().toString());
        }
      }
    }
    // Typed as a user does: selectFile leaves the name box alone while it has the focus.
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(player));
    // Accepting through the meta-object runs the dialog's own accept slot, just as its button
    // would.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  // Index 2 is the browse button of the third slot.
  Click(window.Cmd_Browse(2));
  EXPECT_TRUE(shown);
  EXPECT_EQ(listed, 2);
  const QFontMetrics metrics(window.font());
  for (const auto& [width, text] : columns) {
    // Every recorded cell must be strictly wider than its text in the window's font.
    EXPECT_GT(width, metrics.horizontalAdvance(text)) << text.toStdString();
  }
  EXPECT_EQ(window.label1(2).text().toStdString(), player);
  EXPECT_EQ(presenter().slotPath(2), player);
}

TEST_F(DeviceSetupWindowTest, ANonExecutableFaceShowsTheMessageWindow) {
  LoadOrFail();
  window.cboAppList(0).setCurrentIndex(1);
  // setCurrentIndex alone does not emit activated, which is a user-interaction signal, so it is
  // emitted by hand.
  emit window.cboAppList(0).activated(1);
  QString title, text;
  QRect button;
  WhenModalShown([&](QWidget& modal) {
    title = modal.windowTitle();
    text = modal.findChild<QLabel*>("lblMessage")->text();
    auto* ok = modal.findChild<QPushButton*>("cmdOk");
    button = ok->geometry();
    EXPECT_EQ(ok->text(), "Ok");
    ok->click();
  });
  // Slot 0 now points at /usr/bin/player-a, which was never put into the simulated files, so the
  // face click opens the message window. The lambda records what it shows and presses Ok.
  Click(window.Cmd_App(0));
  EXPECT_EQ(title, "Sonavista - Device Setup");
  EXPECT_EQ(text, "Program not executable\n/usr/bin/player-a: no such file");
  EXPECT_EQ(button.size(), QSize(81, 25));
  // Pressing Ok left no modal window open.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DeviceSetupWindowTest, OpenShowsTheEditorModally) {
  LoadOrFail();
  QString title;
  WhenModalShown([&](QWidget& modal) {
    title = modal.windowTitle();
    modal.close();
  });
  // The edit button runs the fixture's map-editor lambda. Closing that modal returns control with
  // the setup window still shown.
  Click(window.cmd_edit());
  EXPECT_EQ(title, "Sonavista - Editor");
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace sv::testing
