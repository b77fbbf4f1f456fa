// The real agent and the trays users have, on a private desktop that starts without a tray
// (scripts/with-test-services.sh --no-tray): an XEmbed tray (trayer) that starts after the agent
// and restarts, and a StatusNotifierItem tray, played by a StatusNotifierWatcher of our own
// (status_notifier_watcher.py) on the private session bus, driven with gdbus as a panel drives
// the item. The setup tool is a stand-in that notes each start.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AgentInstallation.h"
#include "ConfigFile.h"
#include "DesktopProbe.h"
#include "LineProcess.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kNoTrayNotice[] =
    "sonavista: no system tray yet: the tray icon and its menu appear when a panel with one "
    "starts; until then, end the agent with \"sonavista --quit\" or a signal (SIGTERM)";
constexpr char kAboutTitle[] = "About Sonavista 100";

bool OnPrivateBus(const char* address, const char* privateAddress) {
  const char* bus = std::getenv(address);
  const char* privateBus = std::getenv(privateAddress);
  return bus && privateBus && *privateBus && std::string(bus) == privateBus;
}

// What gdbus printed, or nothing when the call failed.
std::optional<std::string> Gdbus(const std::string& bus, const std::string& destination,
                                 const std::string& path, const std::string& method,
                                 const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> command = {"call", bus,  "-d",   destination, "-o",
                                      path,   "-m", method, "--"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  ProcessOutput answer = RunProgram("gdbus", command);
  if (answer.exitCode != 0) return std::nullopt;
  return answer.out;
}

std::optional<std::string> SessionProperty(const std::string& destination, const std::string& path,
                                           const std::string& interface, const std::string& name) {
  return Gdbus("--session", destination, path, "org.freedesktop.DBus.Properties.Get",
               {interface, name});
}

bool EmitPrepareForSleep(bool start) {
  return Gdbus("--system", "org.freedesktop.login1", "/org/freedesktop/login1",
               "org.freedesktop.DBus.Mock.EmitSignal",
               {"org.freedesktop.login1.Manager", "PrepareForSleep", "b",
                start ? "[<true>]" : "[<false>]"})
      .has_value();
}

std::vector<std::string> Captures(const std::string& text, const QString& pattern) {
  std::vector<std::string> found;
  auto matches = QRegularExpression(pattern).globalMatch(QString::fromStdString(text));
  while (matches.hasNext()) found.push_back(matches.next().captured(1).toStdString());
  return found;
}

constexpr char kWatcher[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";

// Our StatusNotifierWatcher on the session bus, with python3-dbusmock's template parameters.
bool StartWatcher(LineProcess& watcher, const std::string& parameters) {
  return watcher.Start("/usr/bin/python3",
                       {"-m", "dbusmock", "--template",
                        std::string(SV_SOURCE_DIR) + "/tests/e2e/status_notifier_watcher.py",
                        "--parameters", parameters}) &&
         WaitUntil(
             [] {
               return Gdbus("--session", kWatcher, kWatcherPath, "org.freedesktop.DBus.Peer.Ping")
                   .has_value();
             },
             15s);
}

// The bus name (or path) of the first item registered with the watcher, empty while there is none.
std::string RegisteredItem() {
  auto items = SessionProperty(kWatcher, kWatcherPath, kWatcher, "RegisteredStatusNotifierItems");
  auto names = Captures(items.value_or(""), "'([^']+)'");
  return names.empty() ? std::string() : names.front();
}

// Coloured pixels of an icon: the connected picture has green waves, the not-connected one a
// red cross and nothing green.
struct Census {
  int green = 0;
  int red = 0;
};

Census Count(const QImage& image) {
  Census census;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      if (qAlpha(c) < 128) continue;
      census.green += qGreen(c) > qRed(c) + 60 && qGreen(c) > qBlue(c) + 60;
      census.red += qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80;
    }
  }
  return census;
}

// The first picture of a StatusNotifierItem's IconPixmap as gdbus prints it:
// "(<[(22, 22, [byte 0xff, 0x1f, ...]), ...]>,)", each pixel A, R, G, B.
std::optional<QImage> FirstPixmap(const std::string& printed) {
  const auto match = QRegularExpression("\\((\\d+), (\\d+), \\[byte ([^\\]]*)\\]")
                         .match(QString::fromStdString(printed));
  if (!match.hasMatch()) return std::nullopt;
  const int width = match.captured(1).toInt(), height = match.captured(2).toInt();
  const QStringList bytes = match.captured(3).split(", ");
  if (width <= 0 || height <= 0 || bytes.size() != width * height * 4) return std::nullopt;
  QImage image(width, height, QImage::Format_ARGB32);
  for (int i = 0; i < width * height; ++i) {
    auto byte = [&](int k) { return bytes[i * 4 + k].toUInt(nullptr, 16); };
    image.setPixel(i % width, i / width, qRgba(byte(1), byte(2), byte(3), byte(0)));
  }
  return image;
}

// The icon window's picture as the screen shows it.
Census IconOnScreen(unsigned long window) {
  const QString path = QDir::temp().filePath("sv-tray-icon-%1.png").arg(window);
  if (RunProgram("import", {"-window", std::to_string(window), path.toStdString()}).exitCode != 0) {
    return {};
  }
  const QImage image(path);
  QFile::remove(path);
  return Count(image);
}

// A trayer, started as scripts/with-test-services.sh starts it, as a panel that comes later.
class Trayer {
 public:
  bool Start() {
    return process_.Start("trayer", {"--edge", "top", "--align", "right", "--widthtype", "request",
                                     "--height", "32", "--SetDockType", "true", "--transparent",
                                     "false", "--tint", "0x808080"}) &&
           WaitUntil([&] { return Window() != 0; }, 15s);
  }
  // Ends it as a panel that restarts does; true when its window is gone.
  bool Stop() {
    return process_.Terminate() && WaitUntil([&] { return Window() == 0; }, 15s);
  }

  unsigned long Window() {
    ProcessOutput search = RunProgram("xdotool", {"search", "--onlyvisible", "--class", "trayer"});
    return search.exitCode == 0 ? std::stoul(search.out) : 0;
  }

  // The agent's icon window docked in the tray ("sonavista" is the class Qt gives the windows
  // of the program), 0 when there is none.
  unsigned long AgentIcon() {
    const unsigned long tray = Window();
    if (tray == 0) return 0;
    ProcessOutput tree = RunProgram("xwininfo", {"-tree", "-id", std::to_string(tray)});
    const auto icons = Captures(tree.out, "(0x[0-9a-f]+) [^\\n]*\\(\"sonavista\" \"sonavista\"\\)");
    return icons.empty() ? 0 : std::stoul(icons.front(), nullptr, 16);
  }

 private:
  LineProcess process_;
};

class TrayE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPrivateBus("DBUS_SYSTEM_BUS_ADDRESS", "SV_PRIVATE_SYSTEM_BUS") ||
        !OnPrivateBus("DBUS_SESSION_BUS_ADDRESS", "SV_PRIVATE_SESSION_BUS")) {
      GTEST_SKIP() << "refused: needs the private buses, where a tray of the test's own and a "
                      "logind mock can run; run under scripts/with-test-services.sh --no-tray";
    }
    ASSERT_EQ(Trayer().Window(), 0u) << "a tray is there already: run with --no-tray";
    install_.PutBundledConfig();
    if (!configIni_.empty()) install_.PutConfigFile("config.ini", configIni_);
    std::ofstream(install_.Executable("keyloom"))
        << "#!/bin/sh\necho started >> '" << SetupStartsFile() << "'\n";
    fs::permissions(install_.Executable("keyloom"), fs::perms::owner_all);
    ASSERT_TRUE(install_.StartRemote(remote_, Socket(), remoteOptions_)) << remote_.Transcript();
  }

  void TearDown() override {
    if (IsSkipped()) return;
    EXPECT_TRUE(agent_.Terminate()) << "the agent did not end on SIGTERM";
    remote_.Terminate();
    if (HasFailure()) std::cerr << "agent said:\n" << agent_.Transcript();
  }

  std::string Socket() const { return install_.Directory() + "/receiver"; }
  std::string SetupStartsFile() const { return install_.Directory() + "/keyloom-starts"; }
  int SetupStarts() const { return static_cast<int>(ReadLogLines(SetupStartsFile()).size()); }

  // Starts the agent with the virtual receiver and waits until it has connected.
  void StartAgent() {
    // A runtime directory of its own keeps its single-instance lock apart from any other agent.
    const std::string runtime = install_.Directory() + "/runtime";
    ASSERT_TRUE(fs::create_directory(runtime));
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    ASSERT_TRUE(install_.StartAgent(agent_, Socket(), runtime));
    ASSERT_TRUE(AwaitConnected(agent_, Socket())) << agent_.Transcript();
  }

  AgentInstallation install_;
  // Set by a suite before SetUp: config.ini instead of the bundled one, options of the remote.
  std::string configIni_;
  std::vector<std::string> remoteOptions_;
  LineProcess remote_;
  LineProcess agent_;
};

TEST_F(TrayE2E, AnXEmbedTrayThatStartsAfterTheAgentGetsTheIconAndAgainAfterARestart) {
  StartAgent();
  const auto& said = agent_.Lines();
  EXPECT_TRUE(std::find(said.begin(), said.end(), kNoTrayNotice) != said.end())
      << "no word that a tray is missing";

  for (const char* panel : {"a tray that starts later", "the tray restarted"}) {
    SCOPED_TRACE(panel);
    Trayer trayer;
    ASSERT_TRUE(trayer.Start()) << "trayer did not start";
    unsigned long icon = 0;
    ASSERT_TRUE(WaitUntil([&] { return (icon = trayer.AgentIcon()) != 0; }, 20s))
        << "the icon did not dock";
    // The picture of the moment: the receiver is connected.
    EXPECT_TRUE(WaitUntil([&] { return IconOnScreen(icon).green > 10; }, 10s));
    ASSERT_TRUE(trayer.Stop());
  }
  EXPECT_TRUE(agent_.Running());
}

// Without a tray there is no Exit to choose: --quit unloads the agent as Exit does, and then
// finds none to end.
TEST_F(TrayE2E, WithoutATrayQuitEndsTheAgentCleanly) {
  StartAgent();
  const auto quit = RunProgram(install_.Executable("sonavista"), {"--quit"});
  EXPECT_EQ(quit.exitCode, 0) << quit.err;
  EXPECT_EQ(quit.err, "");
  // --quit returns once the agent has let go of its single-instance lock, just before its end.
  EXPECT_TRUE(WaitUntil([&] { return !agent_.Running(); })) << "the agent did not end";
  EXPECT_TRUE(agent_.ExitedNormally());
  EXPECT_EQ(agent_.ExitCode(), 0);
  EXPECT_TRUE(agent_.NextStartingWith("receiver disconnected").has_value()) << agent_.Transcript();

  const auto again = RunProgram(install_.Executable("sonavista"), {"--quit"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, "sonavista: not running on this display\n");
}

TEST_F(TrayE2E, SuspendAndResumeStopAndRestartTheAgentWithoutATray) {
  StartAgent();
  ASSERT_TRUE(EmitPrepareForSleep(true));
  EXPECT_TRUE(agent_.NextStartingWith("receiver disconnected").has_value());
  ASSERT_TRUE(EmitPrepareForSleep(false));
  EXPECT_TRUE(agent_.NextStartingWith("receiver reconnected: " + Socket()).has_value());
}

// Qt takes the StatusNotifierItem tray only when the watcher says a host is registered. Without
// one the icon goes into the XEmbed tray, and the agent must know: there a double click opens the
// setup tool once, its first click alone does nothing.
TEST_F(TrayE2E, AWatcherWithoutAHostLeavesTheIconInTheXEmbedTrayWithItsDoubleClick) {
  LineProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, R"({"host": false})"));
  Trayer trayer;
  ASSERT_TRUE(trayer.Start());
  StartAgent();
  unsigned long icon = 0;
  ASSERT_TRUE(WaitUntil(
      [&] { return (icon = trayer.AgentIcon()) != 0 && IconOnScreen(icon).green > 10; }, 20s))
      << "the icon did not appear in the XEmbed tray";
  EXPECT_EQ(RegisteredItem(), "");

  const auto where = desktop::WindowGeometry(icon);
  ASSERT_TRUE(where);
  const desktop::Point centre = where->Centre();
  ASSERT_TRUE(desktop::MovePointer(centre));
  RunProgram("xdotool", {"click", "--repeat", "2", "--delay", "80", "1"});
  ASSERT_TRUE(WaitUntil([&] { return SetupStarts() > 0; }, 10s)) << "no start on a double click";
  EXPECT_EQ(SetupStarts(), 1);
  ASSERT_TRUE(trayer.Stop());
}

// An icon already in the XEmbed tray stays there when a panel that shows StatusNotifierItems
// starts too: the user sees it once, where it was.
TEST_F(TrayE2E, AWatcherThatStartsWhileTheIconIsInTheXEmbedTrayAddsNoSecondIcon) {
  Trayer trayer;
  ASSERT_TRUE(trayer.Start());
  StartAgent();
  ASSERT_TRUE(WaitUntil([&] { return trayer.AgentIcon() != 0; }, 20s));
  LineProcess watcher;
  ASSERT_TRUE(StartWatcher(watcher, "{}"));
  // Nothing to wait for but an item that must not come: the agent has seen the watcher well
  // within this time in the tests where it registers.
  EXPECT_FALSE(WaitUntil([] { return !RegisteredItem().empty(); }, 5s))
      << "a second icon: " << RegisteredItem();
  EXPECT_NE(trayer.AgentIcon(), 0u);
  ASSERT_TRUE(trayer.Stop());
}

// A panel that shows StatusNotifierItems: the watcher runs before the agent starts, as a
// desktop's panel does at log-in (or after it, in LateStatusNotifierTray).
class StatusNotifierTray : public TrayE2E {
 protected:
  static constexpr char kItemPath[] = "/StatusNotifierItem";

  void SetUp() override {
    TrayE2E::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!watcherStartsLate_) {
      ASSERT_TRUE(StartWatcher(watcher_, "{}"));
    }
    StartAgent();
    if (watcherStartsLate_) {
      ASSERT_EQ(RegisteredItem(), "");
      ASSERT_TRUE(StartWatcher(watcher_, "{}"));
    }
    ASSERT_TRUE(WaitUntil([&] { return !(item_ = RegisteredItem()).empty(); }, 15s))
        << "no item registered with the watcher";
  }

  void TearDown() override {
    TrayE2E::TearDown();
    if (watcher_.Running()) watcher_.Terminate();
  }

  std::optional<std::string> ItemProperty(const std::string& name) {
    return SessionProperty(item_, kItemPath, "org.kde.StatusNotifierItem", name);
  }

  bool Activate() {
    return Gdbus("--session", item_, kItemPath, "org.kde.StatusNotifierItem.Activate", {"0", "0"})
        .has_value();
  }

  std::string MenuPath() {
    auto path = Captures(ItemProperty("Menu").value_or(""), "objectpath '([^']+)'");
    return path.empty() ? std::string() : path.front();
  }

  // The menu as the panel reads it (com.canonical.dbusmenu): each item's label, "-" for a
  // separator, and its identifier.
  std::vector<std::pair<std::string, std::string>> MenuItems() {
    std::vector<std::pair<std::string, std::string>> items;
    auto layout = Gdbus("--session", item_, MenuPath(), "com.canonical.dbusmenu.GetLayout",
                        {"0", "-1", "[]"});
    auto entries = QRegularExpression("<\\((\\d+), \\{([^}]*)\\}")
                       .globalMatch(QString::fromStdString(layout.value_or("")));
    while (entries.hasNext()) {
      const auto entry = entries.next();
      const std::string properties = entry.captured(2).toStdString();
      auto label = Captures(properties, "'label': <'([^']*)'>");
      const bool separator = properties.find("'separator'") != std::string::npos;
      items.emplace_back(separator       ? "-"
                         : label.empty() ? "?"
                                         : label.front(),
                         entry.captured(1).toStdString());
    }
    return items;
  }

  // Chooses the item as a panel does when the user clicks it.
  bool Choose(const std::string& label) {
    for (const auto& [text, id] : MenuItems()) {
      if (text != label) continue;
      return Gdbus("--session", item_, MenuPath(), "com.canonical.dbusmenu.Event",
                   {id, "clicked", "<0>", "0"})
          .has_value();
    }
    return false;
  }

  Census Picture() {
    auto image = FirstPixmap(ItemProperty("IconPixmap").value_or(""));
    return image ? Count(*image) : Census{};
  }

  LineProcess watcher_;
  std::string item_;
  bool watcherStartsLate_ = false;
};

// The panel starts after the agent, as at a log-in where the agent starts first or on a Wayland
// session, where no XEmbed tray exists to fall back on.
class LateStatusNotifierTray : public StatusNotifierTray {
 protected:
  LateStatusNotifierTray() { watcherStartsLate_ = true; }
};

TEST_F(LateStatusNotifierTray, TheItemComesWithTheWatcherAndWorksAsAtLogIn) {
  const auto& said = agent_.Lines();
  EXPECT_TRUE(std::find(said.begin(), said.end(), kNoTrayNotice) != said.end());
  if (std::getenv("WAYLAND_DISPLAY")) {
    // Run on the Wayland session, the agent must be there natively, with no XEmbed tray at all.
    EXPECT_TRUE(std::any_of(said.begin(), said.end(), [](const std::string& line) {
      return line.rfind("key strokes, mouse and windows: Wayland", 0) == 0;
    })) << agent_.Transcript();
  }
  EXPECT_NE(ItemProperty("ToolTip").value_or("").find("'Sonavista 100'"), std::string::npos)
      << ItemProperty("ToolTip").value_or("(no tool tip)");
  EXPECT_TRUE(WaitUntil([&] { return Picture().green > 10; }, 10s)) << "not the connected picture";

  ASSERT_TRUE(Activate());
  ASSERT_TRUE(WaitUntil([&] { return SetupStarts() >= 1; }, 10s)) << "Activate did not start it";

  // The panel restarts: the item registers with the new watcher, under the same name.
  ASSERT_TRUE(watcher_.Terminate());
  ASSERT_TRUE(StartWatcher(watcher_, "{}"));
  ASSERT_TRUE(WaitUntil([&] { return RegisteredItem() == item_; }, 15s));
  EXPECT_EQ(SetupStarts(), 1) << "one click, one start";

  ASSERT_TRUE(Choose("Exit Sonavista"));
  EXPECT_TRUE(WaitUntil([&] { return !agent_.Running(); }, 10s));
  EXPECT_TRUE(agent_.ExitedNormally());
  EXPECT_EQ(agent_.ExitCode(), 0);
}

TEST_F(StatusNotifierTray, TheItemShowsTheTipThePictureOfTheLinkAndTheTrayMenu) {
  EXPECT_NE(ItemProperty("ToolTip").value_or("").find("'Sonavista 100'"), std::string::npos)
      << ItemProperty("ToolTip").value_or("(no tool tip)");
  std::vector<std::string> labels;
  for (const auto& [label, id] : MenuItems()) labels.push_back(label);
  EXPECT_EQ(labels,
            (std::vector<std::string>{"Open Setup", "About", "-", "Close", "Exit Sonavista"}));

  EXPECT_TRUE(WaitUntil([&] { return Picture().green > 10; }, 10s)) << "not the connected picture";
  remote_.Write("unplug\n");
  EXPECT_TRUE(WaitUntil(
      [&] {
        const Census now = Picture();
        return now.green == 0 && now.red > 10;
      },
      15s))
      << "not the not-connected picture after the receiver was unplugged";

  // The panel restarts: the item registers with the new watcher.
  ASSERT_TRUE(watcher_.Terminate());
  LineProcess restarted;
  ASSERT_TRUE(StartWatcher(restarted, "{}"));
  EXPECT_TRUE(WaitUntil([&] { return RegisteredItem() == item_; }, 15s));
  restarted.Terminate();
}

TEST_F(StatusNotifierTray, ActivateAndOpenSetupStartTheSetupToolUnlessTheAboutWindowIsOpen) {
  ASSERT_TRUE(Choose("Open Setup"));
  ASSERT_TRUE(WaitUntil([&] { return SetupStarts() == 1; }, 10s)) << "the setup tool did not start";
  ASSERT_TRUE(Activate());
  ASSERT_TRUE(WaitUntil([&] { return SetupStarts() == 2; }, 10s)) << "Activate did not start it";

  // With the About window open under another window, Activate brings it forward instead.
  ASSERT_TRUE(Choose("About"));
  ASSERT_TRUE(WaitUntil([] { return desktop::WindowTitled(kAboutTitle); }, 10s));
  TestClient other("svother", "Another window", install_.Directory() + "/client.log");
  const unsigned long otherWindow = other.Window();
  ASSERT_NE(otherWindow, 0u);
  auto top = [] {
    const auto order = desktop::StackingOrder();
    return order.empty() ? 0ul : order.back();
  };
  ASSERT_TRUE(WaitUntil([&] { return top() == otherWindow; }));

  ASSERT_TRUE(Activate());
  EXPECT_TRUE(WaitUntil([&] { return top() != otherWindow; }, 10s))
      << "the About window did not come forward";
  ProcessOutput about = RunProgram("xdotool", {"search", "--onlyvisible", "--name", kAboutTitle});
  EXPECT_EQ(std::to_string(top()) + "\n", about.out);
  EXPECT_EQ(SetupStarts(), 2);
  other.Close();
}

TEST_F(StatusNotifierTray, ExitFromThePanelsMenuEndsTheAgent) {
  ASSERT_TRUE(Choose("Exit Sonavista"));
  EXPECT_TRUE(WaitUntil([&] { return !agent_.Running(); }, 10s));
  EXPECT_TRUE(agent_.ExitedNormally());
  EXPECT_EQ(agent_.ExitCode(), 0);
}

// A receiver that sends a report only every 2.5 s, within a read time-out of 4 s: each tick waits
// most of that time for its report, and the link stays up.
class SlowReceiverTray : public StatusNotifierTray {
 protected:
  SlowReceiverTray() {
    const std::array<std::int64_t, 7> values = {3, 5, 2, 4, 50, 4000, 255};
    for (auto value : values) configIni_ += std::to_string(value) + "\r\n";
    configIni_ += std::to_string(*sv::CheckValue(values)) + "\r\n";
    remoteOptions_ = {"--rate", "2500"};
  }

  static std::chrono::milliseconds Since(std::chrono::steady_clock::time_point begun) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 begun);
  }
};

TEST_F(SlowReceiverTray, ClicksAndSleepSignalsAreHandledWhileATickWaitsForItsReport) {
  // Far below the report period, though the calls start processes on a loaded machine: an agent
  // that waited for the report inside its tick would answer most of them only with the report.
  constexpr auto kAnswered = std::chrono::milliseconds(700);
  for (int click = 1; click <= 4; ++click) {
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(Activate());
    EXPECT_LT(Since(begun), kAnswered) << "click " << click;
    ASSERT_TRUE(WaitUntil([&] { return SetupStarts() == click; }, 10s)) << "click " << click;
  }
  for (int sleep = 1; sleep <= 2; ++sleep) {
    const auto begun = std::chrono::steady_clock::now();
    ASSERT_TRUE(EmitPrepareForSleep(true));
    ASSERT_TRUE(agent_.NextStartingWith("receiver disconnected: closed").has_value());
    EXPECT_LT(Since(begun), kAnswered) << "sleep " << sleep;
    ASSERT_TRUE(EmitPrepareForSleep(false));
    ASSERT_TRUE(agent_.NextStartingWith("receiver reconnected: " + Socket()).has_value());
  }
  for (const std::string& line : agent_.Lines()) {
    EXPECT_EQ(line.find("no report within"), std::string::npos) << "taken for unplugged";
  }
}

}  // namespace
