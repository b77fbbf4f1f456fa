// The Qt views of the tray form's dialogs, driven through their presenters (offscreen).
#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include "../QtTestApplication.h"
#include "StatusNotifierTypes.h"
#include "TrayFixture.h"
#include "TrayForm.h"

namespace sv::testing {
namespace {

// The event is sent straight to the widget and handled before the call returns, with no event loop
// or focus change in between.
void PressKey(QWidget& widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(&widget, &press);
}

// Runs `check` from the event loop (a modal one too) once `ready` holds.
void WhenReady(QObject& owner, std::function<bool()> ready, std::function<void()> check) {
  // Parented to owner so the timer goes with it. Polling every 5 ms keeps the check running from
  // inside whichever loop is active, a dialog's modal exec included.
  auto* poll = new QTimer(&owner);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, ready, check] {
    if (!ready()) return;
    // Stopped and queued for deletion before check runs, so check runs once even if it spins the
    // event loop itself.
    poll->stop();
    poll->deleteLater();
    check();
  });
  poll->start();
}

// Runs `check` inside the modal loop that opens next, once its window is on the screen: exposed,
// which is when the windows place the cursor (a loaded machine exposes it well after showing it).
void WhenShown(QDialog& dialog, std::function<void()> check) {
  WhenReady(
      dialog,
      [&dialog] {
        // windowHandle can be null before the dialog is first shown, hence its test before
        // isExposed.
        return dialog.isVisible() && dialog.windowHandle() && dialog.windowHandle()->isExposed();
      },
      std::move(check));
}

// As a base class, this runs App() before any member of QtBench is built, because bases are
// constructed before members.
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
  // Members are built in declaration order, so sim comes before form and form before agent, each
  // using the one above.
  TrayForm form{sim.platform};
  Agent agent{sim.platform, form.presenter(), form.presenter(), AgentHooks{}};
};

// TEST_F bodies reach sim, form and agent directly as members of the fixture.
class TrayWindows : public ::testing::Test, public QtBench {};

TEST_F(TrayWindows, ShutDownWindowAsDesignedDeafToEscapeAndClosedByCancel) {
  ASSERT_TRUE(agent.Start());
  ShutDownWindow& window = form.shutDownWindow();
  bool checked = false;
  // The check runs inside the modal loop of the shut-down window that the next tick opens. The
  // test body continues only once Cancel ends that loop.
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
    // The cursor must sit inside the Shut down button, measured in global coordinates from the
    // button's top-left corner.
    const QRect button(window.cmdShutDown().mapToGlobal(QPoint(0, 0)), QSize(65, 25));
    EXPECT_TRUE(button.contains(sim.input.cursor.x, sim.input.cursor.y));

    // Neither Escape nor close() may hide the window, and while it is open the tray is not the
    // active window.
    PressKey(window, Qt::Key_Escape);
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(form.presenter().ActiveWindowIsTray());
    window.cmdCancel().click();
  });
  // The next timer tick reads this power report and opens the window.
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
    // Focus starts on Cancel, so one Tab moves it to Shut down, the default button, which then
    // takes Return.
    PressKey(*window.focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.focusWidget(), &window.cmdShutDown());
    EXPECT_TRUE(window.cmdShutDown().isDefault());
    // Return asks the simulated power for a shutdown but leaves the window open; Cancel then ends
    // the modal loop.
    PressKey(window, Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    window.cmdCancel().click();
  });
  sim.hid.QueueReport(kReceiver, {0, kPower, 0, 0});
  ASSERT_TRUE(sim.timer.Fire());
  // Exactly one request was made, and it is PowerOff.
  EXPECT_EQ(sim.power.requests, std::vector{ShutDownKind::PowerOff});
}

TEST_F(TrayWindows, AboutWindowShowsTheReceiverLineAndClosesOnEnterButNotEscape) {
  for (bool plugged : {true, false}) {
    SCOPED_TRACE(plugged ? "receiver plugged" : "receiver absent");
    // A fresh bench per run, because the receiver's state is fixed when the agent starts.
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
      // When plugged in: blue text and the version value shown. When absent: red text with the
      // warning and the value label hidden.
      EXPECT_EQ(line, plugged ? QColor(0, 0, 255) : QColor(255, 0, 0));
      EXPECT_EQ(window.lblReceiverVersion().text(),
                plugged ? "Receiver Version" : "Receiver is not connected !!!");
      EXPECT_EQ(window.lblReceiverVersionValue().isVisibleTo(&window), plugged);
      if (plugged) {
        EXPECT_EQ(window.lblReceiverVersionValue().text(), "V1.05");
      }
      EXPECT_EQ(window.cmdOk().text(), "&Ok");
      // Escape leaves the window open. Return presses Ok and ends the modal loop, which lets
      // ShowAbout below return.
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

TEST_F(TrayWindows, StartUpMakesNeitherMenuNorDialogsAndAPanelsFirstReadMakesTheMenu) {
  ASSERT_TRUE(agent.Start());
  // Start builds neither the menu nor the dialogs; each is built at its first use.
  EXPECT_FALSE(form.MenuMade());
  EXPECT_FALSE(form.ShutDownWindowMade());
  EXPECT_FALSE(form.AboutWindowMade());

  // The colour the form set at its load is the menu's once it is made.
  MenuLayout root;
  // Reading the root's layout (id 0, depth -1 for every level) stands for a panel's first read,
  // and it is this read that builds the menu.
  ASSERT_EQ(form.notifierTray().menu().GetLayout(0, -1, {}, root), 1u);
  QStringList labels;
  for (const QDBusVariant& child : root.children) {
    const QVariantMap entry = child.variant().value<MenuLayout>().properties;
    // A separator carries no label, so its type is read instead, which gives "separator".
    labels << entry.value("label", entry.value("type")).toString();
  }
  EXPECT_EQ(labels, QStringList({"Open Setup", "About", "separator", "Close", "Exit Sonavista"}));
  ASSERT_TRUE(form.MenuMade());
  // The colour set at load reaches the menu as a stylesheet once the menu is built.
  EXPECT_EQ(form.menu().styleSheet(), "QMenu { background-color: rgb(253, 234, 225); }");

  // Closing or raising a dialog that never opened makes nothing.
  form.presenter().shutDown().Unload();
  form.presenter().shutDown().BringToFront();
  form.presenter().about().Unload();
  EXPECT_FALSE(form.presenter().ShutDownWindowOpen());
  EXPECT_FALSE(form.ShutDownWindowMade());
  EXPECT_FALSE(form.AboutWindowMade());
}

TEST_F(TrayWindows, EachDialogIsMadeWhenItFirstOpensAndWorksAsDesigned) {
  ASSERT_TRUE(agent.Start());
  bool shutDownChecked = false;
  // Waits until the window is both made and visible, since it is created only when it first opens.
  WhenReady(
      form, [&] { return form.ShutDownWindowMade() && form.shutDownWindow().isVisible(); },
      [&] {
        shutDownChecked = true;
        ShutDownWindow& window = form.shutDownWindow();
        EXPECT_EQ(window.windowTitle(), "Sonavista - Shut Down");
        EXPECT_EQ(window.focusWidget(), &window.cmdCancel());
        EXPECT_TRUE(agent.TimerRunning()) << "ticks go on while it is open";
        window.cmdCancel().click();
      });
  sim.hid.QueueReport(kReceiver, {0, kPower, 0, 0});
  ASSERT_TRUE(sim.timer.Fire());
  EXPECT_TRUE(shutDownChecked);
  // Opening the shut-down window builds no About window.
  EXPECT_FALSE(form.AboutWindowMade());

  // About from the menu's entry, the menu itself never having been made.
  bool aboutChecked = false;
  WhenReady(
      form, [&] { return form.AboutWindowMade() && form.aboutWindow().isVisible(); },
      [&] {
        aboutChecked = true;
        AboutWindow& window = form.aboutWindow();
        EXPECT_EQ(window.windowTitle(), "About Sonavista 100");
        EXPECT_EQ(window.lblTotalMemory().text(), "Total Memory    512 MB");
        PressKey(window, Qt::Key_Return);
      });
  // The menu entry's handler opens About without the menu ever being built.
  form.presenter().mFile_Click(kAbout);
  EXPECT_TRUE(aboutChecked);
  EXPECT_FALSE(form.aboutWindow().isVisible());
  EXPECT_TRUE(form.presenter().ActiveWindowIsTray());
  EXPECT_FALSE(form.MenuMade());
}

TEST_F(TrayWindows, TheThreeIconsAreBuiltInAndDrawnAt22And32Pixels) {
  for (TrayPicture picture :
       {TrayPicture::Program, TrayPicture::ReceiverConnected, TrayPicture::ReceiverNotConnected}) {
    for (int size : {22, 32}) {
      // Each picture is drawn at 22 and 32 px. Requiring more than a quarter of the pixels to have
      // alpha above 200 (121 of 484 at 22, 256 of 1024 at 32) shows that something is actually
      // drawn at that size.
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
  // This test builds its own form and agent without the fixture, so it calls App() first.
  App();
  SimPlatform sim;
  InstallAgent(sim);
  TrayForm form(sim.platform);
  Agent agent(sim.platform, form.presenter(), form.presenter(), AgentHooks{});
  form.Attach(agent);
  ASSERT_TRUE(agent.Start());
  // No context menu is set on the icon, so a right click reaches the form, which pops up the menu
  // itself.
  EXPECT_EQ(form.trayIcon().contextMenu(), nullptr) << "the form pops its menu up itself";

  // Emitting the activation signal stands for the click; processEvents runs any queued handling
  // before the check.
  emit form.trayIcon().activated(QSystemTrayIcon::Trigger);
  QCoreApplication::processEvents();
  EXPECT_TRUE(sim.processes.starts.empty());
  emit form.trayIcon().activated(QSystemTrayIcon::DoubleClick);
  QCoreApplication::processEvents();
  EXPECT_EQ(sim.processes.starts.size(), 1u);
}

TEST_F(TrayWindows, WithoutASystemTrayTheAgentRunsWithoutIcon) {
  // The offscreen platform has no tray. Start still succeeds, the icon stays hidden and the ticks
  // keep running.
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());  // offscreen has none
  ASSERT_TRUE(agent.Start());
  EXPECT_FALSE(form.Available());
  EXPECT_FALSE(form.trayIcon().isVisible());
  EXPECT_TRUE(agent.TimerRunning());
}

}  // namespace
}  // namespace sv::testing
