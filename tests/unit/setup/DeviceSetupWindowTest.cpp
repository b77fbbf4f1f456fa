// The real Device Setup window, offscreen, driven with the events a user's mouse and keyboard
// send; the platform under it is the simulated one.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "BuildVersion.h"
#include "DeviceSetupWindow.h"
#include "MapEditorWindow.h"
#include "MessageWindow.h"
#include "SetupFixture.h"
#include "WidgetDriving.h"

namespace sv::testing {
namespace {

// The setup tool installed as SetupBench has it, with the real window and message window.
class DeviceSetupWindowTest : public ::testing::Test, WithApp {
 protected:
  DeviceSetupWindowTest() {
    sim.files.PutFile(paths.mapFile, kThreePlayers);
    services.LocateProgramFiles();
  }

  void PutDevice(const std::string& text) { sim.files.PutFile(paths.deviceFile, text); }
  std::optional<std::string> Device() const { return sim.files.Content(paths.deviceFile); }
  DeviceSetupPresenter& presenter() { return window.presenter(); }
  void LoadOrFail() {
    ASSERT_TRUE(window.Load()) << ::testing::PrintToString(sim.messages.texts());
  }
  QStringList Items(int slot) {
    QStringList items;
    for (int i = 0; i < window.cboAppList(slot).count(); ++i) {
      items << window.cboAppList(slot).itemText(i);
    }
    return items;
  }

  SimPlatform sim;
  ConfigPaths paths = ConfigPaths::In("/opt/sonavista/config");
  MessageWindow messages;
  SetupServices services{sim.platform, messages, paths, [](std::string_view) {}};
  SlotTable slotTable{};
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
  const std::array<int, 3> listTop = {34, 141, 252}, pathTop = {94, 202, 311},
                           browseTop = {62, 171, 280}, faceTop = {31, 140, 249};
  for (int slot = 0; slot < 3; ++slot) {
    SCOPED_TRACE(slot);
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
  EXPECT_EQ(window.knob().toolTip(), "Adust mouse movement speed");
  EXPECT_EQ(Geometry(window.cmd_edit()), QRect(346, 402, 78, 25));
  EXPECT_EQ(Geometry(window.CMDOK()), QRect(298, 486, 78, 25));
  EXPECT_EQ(Geometry(window.Cmd_cancel()), QRect(392, 486, 78, 25));
  QStringList captions;
  for (QLabel* label : window.findChildren<QLabel*>()) captions << label->text();
  EXPECT_EQ(captions.count("Application List:"), 3);
  EXPECT_EQ(captions.count("Multi media program Path:"), 3);
  EXPECT_EQ(captions.count("Press icon to lanuch program"), 3);
}

TEST_F(DeviceSetupWindowTest, TheCloseCommandIsRefusedUntilOkHasWrittenDeviceTxt) {
  LoadOrFail();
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
  PressKey(window.cboAppList(1), Qt::Key_Down);
  PressKey(window.cboAppList(1), Qt::Key_Down);
  EXPECT_EQ(window.label1(1).text(), "/usr/bin/player-b");
  EXPECT_EQ(window.Cmd_App(1).text(), "Player B");
  window.label1(1).selectAll();
  Type(window.label1(1), "/home/me/Player B");

  // The knob dragged three steps right, then one track click to the left of it.
  SpeedKnob& knob = window.knob();
  Send(knob, QEvent::MouseButtonPress, {5, 10}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(knob.pressed());
  for (int step = 0; step < 3; ++step) {
    Send(knob, QEvent::MouseMove, {20, 10}, Qt::NoButton, Qt::LeftButton);
  }
  Send(knob, QEvent::MouseButtonRelease, {5, 10}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(knob.pressed());
  EXPECT_EQ(knob.x(), 150);  // 149.5 shown on a whole pixel
  EXPECT_EQ(presenter().mouseSpeed(), 8);
  EXPECT_TRUE(window.track().border());
  Click(window.track(), {10, 20});
  EXPECT_EQ(window.knob().x(), 139);
  EXPECT_EQ(presenter().mouseSpeed(), 7);

  Click(window.CMDOK());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(Device(), DeviceFile("CTRL MOUSE_MOVEMENT = 7", {{"None", "No application"},
                                                             {"Player B", "/home/me/Player B"},
                                                             {"None", "No application"}}));
}

TEST_F(DeviceSetupWindowTest, TheIconFaceShowsTheProgramsIcon) {
  sim.files.PutFile("/usr/bin/player-a", "");
  sim.desktop.programIcons["/usr/bin/player-a"] =
      IconImage{32, 32, std::vector<std::uint32_t>(32 * 32, 0xFF2060A0)};
  PutDevice(DeviceFile("CTRL MOUSE_MOVEMENT = 5", {{"Player A", "/usr/bin/player-a"}}));
  LoadOrFail();
  const QImage face = window.Cmd_App(0).grab().toImage();
  EXPECT_EQ(face.pixelColor(44, 27), QColor(0x20, 0x60, 0xA0));
  EXPECT_EQ(window.Cmd_App(0).look().kind, FaceKind::Icon);
}

TEST_F(DeviceSetupWindowTest, BrowseOffersExecutablesFirstFromTheProgramFilesDirectory) {
  QTemporaryDir programs;
  const std::string player = programs.path().toStdString() + "/Player";
  std::ofstream(player) << "#!/bin/sh\n";
  std::filesystem::permissions(player, std::filesystem::perms::owner_all);
  sim.files.programsDirectory = programs.path().toStdString();
  services.LocateProgramFiles();
  LoadOrFail();
  bool shown = false;
  WhenModalShown([&](QWidget& modal) {
    auto* dialog = qobject_cast<QFileDialog*>(&modal);
    ASSERT_NE(dialog, nullptr);
    shown = true;
    EXPECT_EQ(dialog->directory().absolutePath(), programs.path());
    EXPECT_EQ(dialog->nameFilters(), (QStringList{"Executable files (*)", "All files (*)"}));
    dialog->selectFile(QString::fromStdString(player));
    QMetaObject::invokeMethod(dialog, "accept");
  });
  Click(window.Cmd_Browse(2));
  EXPECT_TRUE(shown);
  EXPECT_EQ(window.label1(2).text().toStdString(), player);
  EXPECT_EQ(presenter().slotPath(2), player);
}

TEST_F(DeviceSetupWindowTest, ANonExecutableFaceShowsTheMessageWindow) {
  LoadOrFail();
  window.cboAppList(0).setCurrentIndex(1);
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
  Click(window.Cmd_App(0));
  EXPECT_EQ(title, "Sonavista - Device Setup");
  EXPECT_EQ(text, "Program not executable\n/usr/bin/player-a: no such file");
  EXPECT_EQ(button.size(), QSize(81, 25));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DeviceSetupWindowTest, OpenShowsTheEditorModally) {
  LoadOrFail();
  QString title;
  WhenModalShown([&](QWidget& modal) {
    title = modal.windowTitle();
    modal.close();
  });
  Click(window.cmd_edit());
  EXPECT_EQ(title, "Sonavista - Editor");
  EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace sv::testing
