// The tray form in a real system tray: trayer on the virtual display with openbox (see
// scripts/with-test-services.sh). The agent runs on the simulated platform except for the X
// input and windows, so that the pointer really moves and the windows are really found.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <map>

#include "../QtEvents.h"
#include "Agent.h"
#include "SimPlatform.h"
#include "TrayForm.h"
#include "X11Session.h"
#include "tray/TrayFixture.h"

namespace sv {
namespace {

using test::ProcessEventsUntil;

// Runs `action` inside whatever modal loop comes next, once `ready` holds.
void Inside(std::function<bool()> ready, std::function<void()> action) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, ready, action] {
    if (!ready()) return;
    poll->stop();
    poll->deleteLater();
    action();
  });
  poll->start();
}

// xdotool, without waiting for it: our own event loop must keep running meanwhile.
void Xdotool(const QStringList& arguments) { QProcess::startDetached("xdotool", arguments); }

void ClickAt(QPoint at, int button, int repeat = 1) {
  Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
           QString::number(repeat), "--delay", "80", QString::number(button)});
}

WId TrayerWindow() {
  QProcess search;
  search.start("xdotool", {"search", "--onlyvisible", "--class", "trayer"});
  search.waitForFinished(5000);
  const auto lines =
      QString::fromUtf8(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  return lines.isEmpty() ? 0 : lines.first().toULongLong();
}

struct Census {
  int foreground = 0;  // pixels that differ from the most common colour
  int green = 0;
  int red = 0;
  QRect box;  // around the foreground
};

Census Count(const QImage& image) {
  std::map<QRgb, int> colours;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ++colours[image.pixel(x, y)];
  }
  QRgb background = 0;
  int most = -1;
  for (auto [colour, n] : colours) {
    if (n > most) background = colour, most = n;
  }
  Census census;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (c == background) continue;
      ++census.foreground;
      census.box |= QRect(x, y, 1, 1);
      census.green += qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 60;
      census.red += qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80;
    }
  }
  return census;
}

class TrayInTrayer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the virtual display and trayer";
    test::TestApplication<QApplication>("TrayIconTest");
    ASSERT_TRUE(ProcessEventsUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
        << "no system tray: run under scripts/with-test-services.sh";
    trayer_ = TrayerWindow();
    ASSERT_NE(trayer_, 0u) << "trayer's window was not found";
    ASSERT_TRUE(x11_.status.ok()) << x11_.status.error().message;
    std::swap(sim_.platform.input, x11_.input);
    std::swap(sim_.platform.windows, x11_.windows);
    testing::InstallAgent(sim_);
  }

  // Each test leaves trayer as it found it: empty.
  void TearDown() override {
    agent_.reset();
    form_.reset();
    if (trayer_ != 0) {
      EXPECT_TRUE(ProcessEventsUntil([&] { return Tray().foreground < 20; }))
          << "the icon stayed in the tray";
    }
  }

  Census Tray() { return Count(QGuiApplication::primaryScreen()->grabWindow(trayer_).toImage()); }

  void Start() {
    form_ = std::make_unique<TrayForm>(sim_.platform);
    agent_ = std::make_unique<Agent>(sim_.platform, form_->presenter(), form_->presenter(),
                                     AgentHooks{});
    form_->Attach(*agent_);
    ASSERT_TRUE(agent_->Start());
    ASSERT_TRUE(form_->Available());
  }

  // Starts the agent and waits until trayer has docked and drawn its icon.
  void StartDocked() {
    Start();
    // Clicks reach it once Qt knows its place where trayer has drawn it.
    ASSERT_TRUE(ProcessEventsUntil([&] {
      return Tray().foreground > 20 && form_->trayIcon().geometry().contains(IconCentre());
    })) << "the icon did not appear in the tray";
  }

  // Where the icon is drawn on the screen, as trayer shows it.
  QPoint IconCentre() {
    QProcess info;
    info.start("xwininfo", {"-id", QString::number(trayer_)});
    info.waitForFinished(5000);
    QPoint origin;
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n')) {
      const QString value = line.section(':', 1).trimmed();
      if (line.contains("Absolute upper-left X")) origin.setX(value.toInt());
      if (line.contains("Absolute upper-left Y")) origin.setY(value.toInt());
    }
    return origin + Tray().box.center();
  }

  // Right-clicks the icon and, inside the menu, runs `withMenu`.
  void RightClickMenu(std::function<void(QMenu&)> withMenu) {
    bool shown = false;
    QMenu& menu = form_->menu();
    Inside([&menu] { return menu.isVisible(); },
           [&] {
             shown = true;
             withMenu(menu);
           });
    ClickAt(IconCentre(), 3);
    ASSERT_TRUE(ProcessEventsUntil([&] { return shown && !menu.isVisible(); }));
  }

  void Choose(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
      if (action->text() == text) {
        ClickAt(menu.mapToGlobal(menu.actionGeometry(action).center()), 1);
        return;
      }
    }
    ADD_FAILURE() << "no item " << text.toStdString();
  }

  SimPlatform sim_;
  SessionServices x11_ = OpenX11Session(true);
  WId trayer_ = 0;
  std::unique_ptr<TrayForm> form_;
  std::unique_ptr<Agent> agent_;
};

TEST_F(TrayInTrayer, TheIconShowsTheLinkStateAndLeavesOnExit) {
  ASSERT_LT(Tray().foreground, 20) << "the tray holds an icon already";
  Start();  // the receiver is plugged in
  ASSERT_TRUE(ProcessEventsUntil([&] { return Tray().green > 10; }))
      << "no connected icon in the tray: " << Tray().foreground << " foreground pixels";
  EXPECT_EQ(Tray().red, 0);
  EXPECT_EQ(form_->trayIcon().toolTip(), "Sonavista 100");

  agent_->OnSuspend();  // shows the not-connected picture at once
  ASSERT_TRUE(ProcessEventsUntil([&] { return Tray().red > 10 && Tray().green == 0; }));

  // Exit ends the application's event loop, as it ends the agent.
  QMenu& menu = form_->menu();
  Inside([&menu] { return menu.isVisible(); }, [&] { Choose(menu, "Exit Sonavista"); });
  ClickAt(IconCentre(), 3);
  QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
  ASSERT_EQ(QApplication::exec(), 0) << "Exit did not end the event loop";
  EXPECT_FALSE(agent_->TimerRunning());
  EXPECT_TRUE(ProcessEventsUntil([&] { return Tray().foreground < 20; }))
      << "the icon stayed in the tray";
}

TEST_F(TrayInTrayer, RightClickShowsTheColouredMenuAndCloseOnlyClosesIt) {
  StartDocked();
  RightClickMenu([&](QMenu& menu) {
    QStringList items;
    for (QAction* action : menu.actions()) items << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(items, (QStringList{"Open Setup", "About", "-", "Close", "Exit Sonavista"}));
    EXPECT_EQ(menu.title(), "System tray");
    const QImage face = menu.grab().toImage();
    EXPECT_EQ(QColor(face.pixel(face.width() / 2, 2)), QColor(253, 234, 225));
    Choose(menu, "Close");
  });
  EXPECT_TRUE(form_->trayIcon().isVisible());
  EXPECT_TRUE(agent_->TimerRunning());
  EXPECT_TRUE(sim_.processes.starts.empty());
}

TEST_F(TrayInTrayer, DoubleClickStartsTheSetupTool) {
  StartDocked();
  ClickAt(IconCentre(), 1, 2);
  ASSERT_TRUE(ProcessEventsUntil([&] { return !sim_.processes.starts.empty(); }));
  EXPECT_EQ(sim_.processes.starts, std::vector<std::string>{testing::kSetupTool});
}

TEST_F(TrayInTrayer, AboutPutsThePointerOnOkWhereALeftClickClosesIt) {
  StartDocked();
  AboutWindow& about = form_->aboutWindow();
  bool onOk = false;
  RightClickMenu([&](QMenu& menu) {
    Inside([&about] { return about.isVisible() && about.windowHandle()->isExposed(); },
           [&] {
             const QRect ok(about.cmdOk().mapToGlobal(QPoint(0, 0)), about.cmdOk().size());
             onOk = ok.contains(QCursor::pos());
             EXPECT_TRUE(onOk) << "pointer at " << QCursor::pos().x() << "," << QCursor::pos().y()
                               << ", OK at " << ok.x() << "," << ok.y();
             EXPECT_FALSE(form_->presenter().ActiveWindowIsTray());
             Xdotool({"click", "1"});
           });
    Choose(menu, "About");
  });
  ASSERT_TRUE(ProcessEventsUntil([&] { return form_->presenter().ActiveWindowIsTray(); }));
  EXPECT_FALSE(about.isVisible());
}

}  // namespace
}  // namespace sv
