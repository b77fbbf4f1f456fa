// The tray form's StatusNotifierItem on the private session bus of
// scripts/with-test-services.sh --no-tray (no XEmbed tray): a StatusNotifierWatcher of the test's
// own on a second connection plays the panel's watcher, and the panel's calls come from a third.
// The agent runs on the simulated platform, whose desktop says which tray is on offer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDialog>
#include <QKeyEvent>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cstdlib>

#include "../QtEvents.h"
#include "Agent.h"
#include "SimPlatform.h"
#include "StatusNotifierTypes.h"
#include "TrayForm.h"
#include "tray/TrayFixture.h"

namespace sv {
namespace {

using test::ProcessEventsUntil;

QApplication& App() {
  QApplication& app = test::TestApplication<QApplication>("StatusNotifierTrayTest");
  // Qt asks a running watcher about its tray once per process, when the first QSystemTrayIcon is
  // made, and waits for the answer: the watcher of this process could not give it while Qt
  // waits. The question is settled here, before any watcher runs.
  static QSystemTrayIcon settled;
  return app;
}

bool OnPrivateSessionBus() {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* privateBus = std::getenv("SV_PRIVATE_SESSION_BUS");
  return bus && privateBus && *privateBus && std::string(bus) == privateBus;
}

const QString kWatcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// A panel's StatusNotifierWatcher with its host registered: notes each item that registers, and
// ends and starts again as a panel that restarts.
class Watcher final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)

 public:
  bool hostRegistered() const { return true; }
  int protocolVersion() const { return 0; }

  bool Start() {
    return bus_.registerObject(
               "/StatusNotifierWatcher", this,
               QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties) &&
           bus_.registerService(kWatcherName);
  }
  void Stop() {
    bus_.unregisterService(kWatcherName);
    bus_.unregisterObject("/StatusNotifierWatcher");
  }

  Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service) { registrations << service; }
  Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

  QStringList registrations;

 private:
  QDBusConnection bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "watcher");
};

// The panel's side: calls into the item, answered by the agent's event loop.
class Panel {
 public:
  QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                    const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    QDBusPendingCall pending = bus_.asyncCall(call);
    if (!ProcessEventsUntil([&] { return pending.isFinished(); })) return {};
    return pending.reply();
  }
  QVariant Property(const QString& name) {
    const QDBusMessage answer =
        Call(StatusNotifierTray::kItemPath, "org.freedesktop.DBus.Properties", "Get",
             {kItemInterface, name});
    if (answer.type() != QDBusMessage::ReplyMessage) return {};
    return answer.arguments().value(0).value<QDBusVariant>().variant();
  }
  template <typename T>
  T Structured(const QString& name) {
    T value{};
    Property(name).value<QDBusArgument>() >> value;
    return value;
  }
  bool Activate() {
    return Call(StatusNotifierTray::kItemPath, kItemInterface, "Activate", {0, 0}).type() ==
           QDBusMessage::ReplyMessage;
  }
  // The menu entries (label, or "-" for a separator) with their ids.
  std::vector<std::pair<QString, int>> MenuEntries() {
    std::vector<std::pair<QString, int>> entries;
    const QDBusMessage answer =
        Call(StatusNotifierTray::kMenuPath, kMenuInterface, "GetLayout", {0, -1, QStringList{}});
    if (answer.arguments().size() != 2) return entries;
    MenuLayout root;
    answer.arguments().at(1).value<QDBusArgument>() >> root;
    for (const QDBusVariant& child : root.children) {
      MenuLayout entry;
      child.variant().value<QDBusArgument>() >> entry;
      const bool separator = entry.properties.value("type").toString() == "separator";
      entries.emplace_back(separator ? "-" : entry.properties.value("label").toString(), entry.id);
    }
    return entries;
  }
  QDBusMessage Click(int id) {
    return Call(StatusNotifierTray::kMenuPath, kMenuInterface, "Event",
                {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
  }
  // Clicks on the entries `ids` in one call, as panels that group their events do.
  QDBusMessage ClickGroup(const QList<int>& ids) {
    MenuEventList events;
    for (int id : ids) events.push_back({id, QStringLiteral("clicked"), QDBusVariant(0), 0});
    return Call(StatusNotifierTray::kMenuPath, kMenuInterface, "EventGroup",
                {QVariant::fromValue(events)});
  }
  int EntryId(const QString& label) {
    for (const auto& [text, id] : MenuEntries()) {
      if (text == label) return id;
    }
    return -1;
  }
  bool Choose(const QString& label) {
    for (const auto& [text, id] : MenuEntries()) {
      if (text == label) return Click(id).type() == QDBusMessage::ReplyMessage;
    }
    return false;
  }
  bool ItemOnBus() { return bus_.interface()->isServiceRegistered(service); }

  QString service;

 private:
  QDBusConnection bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "panel");
};

class StatusNotifierTrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPrivateSessionBus()) {
      GTEST_SKIP() << "refused: needs the private session bus, where a watcher of the test's own "
                      "can run; run under scripts/with-test-services.sh --no-tray";
    }
    App();
    RegisterStatusNotifierTypes();
    testing::InstallAgent(sim_);
  }

  void TearDown() override {
    agent_.reset();
    form_.reset();
    watcher_.Stop();
  }

  // The agent starts while the desktop offers no tray.
  void StartWithoutTray() {
    sim_.desktop.tray = TrayKind::XEmbed;
    Start();
    ASSERT_FALSE(form_->Available());
  }

  // A panel that shows StatusNotifierItems runs, then the agent starts.
  void StartInPanel() {
    sim_.desktop.tray = TrayKind::StatusNotifierItem;
    ASSERT_TRUE(watcher_.Start());
    Start();
    ASSERT_TRUE(form_->Available());
    ASSERT_TRUE(Registered(1));
  }

  void Start() {
    form_ = std::make_unique<TrayForm>(sim_.platform);
    agent_ = std::make_unique<Agent>(sim_.platform, form_->presenter(), form_->presenter(),
                                     AgentHooks{});
    form_->Attach(*agent_);
    ASSERT_TRUE(agent_->Start());
  }

  // The watcher has taken `count` registrations, each of the item's bus name.
  bool Registered(int count) {
    const bool done = ProcessEventsUntil([&] { return watcher_.registrations.size() >= count; });
    panel_.service = form_->notifierTray().ServiceName();
    return done && watcher_.registrations == QStringList(count, panel_.service);
  }

  SimPlatform sim_;
  Watcher watcher_;
  Panel panel_;
  std::unique_ptr<TrayForm> form_;
  std::unique_ptr<Agent> agent_;
};

// The picture's pixel at (x, y) as the item sends it: A, R, G, B.
QRgb PixelOf(const IconPixmap& pixmap, int x, int y) {
  const auto* at =
      reinterpret_cast<const unsigned char*>(pixmap.argb.constData()) + (y * pixmap.width + x) * 4;
  return qRgba(at[1], at[2], at[3], at[0]);
}

TEST_F(StatusNotifierTrayTest, TheItemDescribesTheIconWithThePictureOfTheLink) {
  StartInPanel();
  EXPECT_EQ(panel_.Property("Status").toString(), "Active");
  EXPECT_EQ(panel_.Property("Category").toString(), "ApplicationStatus");
  EXPECT_FALSE(panel_.Property("ItemIsMenu").toBool());
  EXPECT_EQ(panel_.Property("Menu").value<QDBusObjectPath>().path(), "/MenuBar");
  EXPECT_EQ(panel_.Structured<ToolTip>("ToolTip").title, "Sonavista 100");

  // Every picture, in the byte order of the wire, is the connected icon at its size.
  auto expectPicture = [&](TrayPicture picture) {
    const IconPixmapList pixmaps = panel_.Structured<IconPixmapList>("IconPixmap");
    ASSERT_FALSE(pixmaps.isEmpty());
    for (const IconPixmap& pixmap : pixmaps) {
      SCOPED_TRACE(pixmap.width);
      ASSERT_EQ(pixmap.argb.size(), pixmap.width * pixmap.height * 4);
      const QImage wanted = form_->Picture(picture)
                                .pixmap(QSize(pixmap.width, pixmap.height), 1.0)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
      int differing = 0;
      for (int y = 0; y < pixmap.height; ++y) {
        for (int x = 0; x < pixmap.width; ++x)
          differing += PixelOf(pixmap, x, y) != wanted.pixel(x, y);
      }
      EXPECT_EQ(differing, 0);
    }
  };
  expectPicture(TrayPicture::ReceiverConnected);
  agent_->OnSuspend();  // shows the not-connected picture at once
  expectPicture(TrayPicture::ReceiverNotConnected);

  // Taken off the bus when the form unloads: the panel drops it.
  form_->RemoveIcon();
  EXPECT_TRUE(ProcessEventsUntil([&] { return !panel_.ItemOnBus(); }));
}

TEST_F(StatusNotifierTrayTest, ActivateAndTheMenuEntriesReachTheAgentAndExitEndsIt) {
  StartInPanel();
  std::vector<QString> labels;
  for (const auto& [label, id] : panel_.MenuEntries()) labels.push_back(label);
  EXPECT_EQ(labels, (std::vector<QString>{"Open Setup", "About", "-", "Close", "Exit Sonavista"}));

  ASSERT_TRUE(panel_.Activate());
  ASSERT_TRUE(ProcessEventsUntil([&] { return sim_.processes.starts.size() == 1; }));
  EXPECT_EQ(sim_.processes.starts, std::vector<std::string>{testing::kSetupTool});

  // The About window opens in its modal loop; the call is answered before it closes.
  bool aboutShown = false;
  auto* poll = new QTimer(&form_->aboutWindow());
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    if (!form_->aboutWindow().isVisible()) return;
    poll->stop();
    aboutShown = true;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&form_->aboutWindow(), &press);
  });
  poll->start(5);
  ASSERT_TRUE(panel_.Choose("About"));
  ASSERT_TRUE(ProcessEventsUntil([&] { return aboutShown && !form_->aboutWindow().isVisible(); }));

  // A panel that asks for an entry that is not there is told so.
  const QDBusMessage unknown = panel_.Click(99);
  EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(unknown.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
  EXPECT_TRUE(panel_.Choose("Close"));  // does nothing
  EXPECT_TRUE(agent_->TimerRunning());

  // A group of clicks reaches the entries it names and answers with the ids not in the menu.
  const QDBusMessage group = panel_.ClickGroup({panel_.EntryId("Open Setup"), 99});
  ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage) << group.errorMessage().toStdString();
  EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().value(0)), QList<int>{99});
  ASSERT_TRUE(ProcessEventsUntil([&] { return sim_.processes.starts.size() == 2; }));

  QTimer::singleShot(0, [&] { EXPECT_TRUE(panel_.Choose("Exit Sonavista")); });
  QTimer::singleShot(10000, [] { QCoreApplication::exit(99); });
  ASSERT_EQ(QApplication::exec(), 0) << "Exit did not end the event loop";
  EXPECT_FALSE(agent_->TimerRunning());
  EXPECT_TRUE(ProcessEventsUntil([&] { return !panel_.ItemOnBus(); }))
      << "the item stayed on the bus";
  EXPECT_EQ(sim_.processes.starts.size(), 2u);
}

// The panel starts after the agent: its watcher gets the item as soon as it is on the bus, and
// again each time the panel restarts.
TEST_F(StatusNotifierTrayTest, AWatcherThatStartsLaterGetsTheItemAndAgainAfterARestart) {
  StartWithoutTray();
  sim_.desktop.tray = TrayKind::StatusNotifierItem;
  ASSERT_TRUE(watcher_.Start());
  ASSERT_TRUE(ProcessEventsUntil([&] { return form_->Available(); }))
      << "the icon did not come when the watcher did";
  ASSERT_TRUE(Registered(1));

  watcher_.Stop();
  ASSERT_TRUE(watcher_.Start());
  EXPECT_TRUE(Registered(2));
  ASSERT_TRUE(panel_.Activate());
  EXPECT_TRUE(ProcessEventsUntil([&] { return sim_.processes.starts.size() == 1; }));
}

}  // namespace
}  // namespace sv

#include "StatusNotifierTrayTest.moc"
