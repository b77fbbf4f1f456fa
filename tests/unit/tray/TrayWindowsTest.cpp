// The Qt views of the tray form's dialogs, driven through their presenters (offscreen).
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include "../QtTestApplication.h"
#include "TrayFixture.h"
#include "TrayForm.h"

namespace sv::testing {
namespace {

void PressKey(QWidget& widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
}

// Runs `check` inside the modal loop that opens next, when the loop has shown its window.
void WhenShown(QDialog& dialog, std::function<void()> check) {
  auto* poll = new QTimer(&dialog);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [&dialog, poll, check] {
    if (!dialog.isVisible()) return;
    poll->stop();
    poll->deleteLater();
    check();
  });
  poll->start();
}

struct WithApp {
  WithApp() { App(); }
};

// The agent with the real tray form; the icon goes nowhere offscreen.
struct QtBench : WithApp {
  QtBench() {
    InstallAgent(sim);
    form.Attach(agent);
  }
  SimPlatform sim;
  TrayForm form{sim.platform};
  Agent agent{sim.platform, form.presenter(), form.presenter(), AgentHooks{}};
};

class TrayWindows : public ::testing::Test, public QtBench {};

TEST_F(TrayWindows, ShutDownWindowAsDesignedDeafToEscapeAndClosedByCancel) {
  ASSERT_TRUE(agent.Start());
  ShutDownWindow& window = form.shutDownWindow();
  bool checked = false;
  WhenShown(window, [&] {
    checked = true;
    EXPECT_EQ(window.windowTitle(), "Sonavista - Shut Down");
    EXPECT_EQ(window.size(), QSize(236, 85));
    EXPECT_EQ(window.txtShutDown().text(), "Are you sure to shut down the computer ?");
    EXPECT_EQ(window.cmdCancel().text(), "Cancel");
    EXPECT_EQ(window.cmdCancel().geometry(), QRect(152, 48, 65, 25));
    EXPECT_EQ(window.cmdShutDown().text(), "Shut down");
    EXPECT_EQ(window.cmdShutDown().geometry(), QRect(72, 48, 65, 25));
    EXPECT_EQ(window.focusWidget(), &window.cmdCancel());  // first in tab order
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowCloseButtonHint);
    const QRect button(window.cmdShutDown().mapToGlobal(QPoint(0, 0)), QSize(65, 25));
    EXPECT_TRUE(button.contains(sim.input.cursor.x, sim.input.cursor.y));

    PressKey(window, Qt::Key_Escape);
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(form.presenter().ActiveWindowIsTray());
    window.cmdCancel().click();
  });
  sim.hid.QueueReport(kReceiver, {0, kPower, 0, 0});
  ASSERT_TRUE(sim.timer.Fire());
  EXPECT_TRUE(checked);
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(form.presenter().ActiveWindowIsTray());
}

TEST_F(TrayWindows, TabThenEnterPressesShutDownWhichAsksToPowerOffAndTheWindowStays) {
  ASSERT_TRUE(agent.Start());
  ShutDownWindow& window = form.shutDownWindow();
  WhenShown(window, [&] {
    PressKey(*window.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), &window.cmdShutDown());
    EXPECT_TRUE(window.cmdShutDown().isDefault());
    PressKey(window, Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    window.cmdCancel().click();
  });
  sim.hid.QueueReport(kReceiver, {0, kPower, 0, 0});
  ASSERT_TRUE(sim.timer.Fire());
  EXPECT_EQ(sim.power.requests, std::vector{ShutDownKind::PowerOff});
}

TEST_F(TrayWindows, AboutWindowShowsTheReceiverLineAndClosesOnEnterButNotEscape) {
  for (bool plugged : {true, false}) {
    SCOPED_TRACE(plugged ? "receiver plugged" : "receiver absent");
    QtBench b;
    if (!plugged) b.sim.hid.Unplug(kReceiver);
    ASSERT_TRUE(b.agent.Start());
    AboutWindow& window = b.form.aboutWindow();
    bool checked = false;
    WhenShown(window, [&] {
      checked = true;
      EXPECT_EQ(window.windowTitle(), "About Sonavista 100");
      EXPECT_EQ(window.size(), QSize(300, 185));
      EXPECT_EQ(window.lblTotalMemory().text(), "Total Memory    512 MB");
      EXPECT_EQ(window.lblAvailableMemory().text(), "Available           63%");
      const QColor line = window.lblReceiverVersion().palette().color(QPalette::WindowText);
      EXPECT_EQ(line, plugged ? QColor(0, 0, 255) : QColor(255, 0, 0));
      EXPECT_EQ(window.lblReceiverVersion().text(),
                plugged ? "Receiver Version" : "Receiver is not connected !!!");
      EXPECT_EQ(window.lblReceiverVersionValue().isVisibleTo(&window), plugged);
      if (plugged) {
        EXPECT_EQ(window.lblReceiverVersionValue().text(), "V1.05");
      }
      EXPECT_EQ(window.cmdOk().text(), "&Ok");
      PressKey(window, Qt::Key_Escape);
      EXPECT_TRUE(window.isVisible());
      PressKey(window, Qt::Key_Return);
    });
    b.form.presenter().ShowAbout();
    EXPECT_TRUE(checked);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(b.form.presenter().ActiveWindowIsTray());
  }
}

TEST_F(TrayWindows, TheThreeIconsAreBuiltInAndDrawnAt22And32Pixels) {
  for (TrayPicture picture :
       {TrayPicture::Program, TrayPicture::ReceiverConnected, TrayPicture::ReceiverNotConnected}) {
    for (int size : {22, 32}) {
      const QImage image = form.Picture(picture).pixmap(size, size).toImage();
      ASSERT_EQ(image.size(), QSize(size, size)) << static_cast<int>(picture);
      int opaque = 0;
      for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) opaque += qAlpha(image.pixel(x, y)) > 200;
      }
      EXPECT_GT(opaque, size * size / 4) << static_cast<int>(picture) << " at " << size;
    }
  }
}

// In an XEmbed tray a single click opens nothing: only the double click does (the
// StatusNotifierItem's single click is tested on a session bus, in StatusNotifierTrayTest).
// Offscreen there is no tray: the signal the click would cause stands for it.
TEST(TrayFormKinds, ASingleClickInAnXEmbedTrayOpensNothing) {
  App();
  SimPlatform sim;
  InstallAgent(sim);
  TrayForm form(sim.platform);
  Agent agent(sim.platform, form.presenter(), form.presenter(), AgentHooks{});
  form.Attach(agent);
  ASSERT_TRUE(agent.Start());
  EXPECT_EQ(form.trayIcon().contextMenu(), nullptr) << "the form pops its menu up itself";

  emit form.trayIcon().activated(QSystemTrayIcon::Trigger);
  QCoreApplication::processEvents();
  EXPECT_TRUE(sim.processes.starts.empty());
  emit form.trayIcon().activated(QSystemTrayIcon::DoubleClick);
  QCoreApplication::processEvents();
  EXPECT_EQ(sim.processes.starts.size(), 1u);
}

TEST_F(TrayWindows, WithoutASystemTrayTheAgentRunsWithoutIcon) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // offscreen has none
  ASSERT_TRUE(agent.Start());
  EXPECT_FALSE(form.Available());
  EXPECT_FALSE(form.trayIcon().isVisible());
  EXPECT_TRUE(agent.TimerRunning());
}

}  // namespace
}  // namespace sv::testing
