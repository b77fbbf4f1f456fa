// The GNOME backend against a headless GNOME Shell (scripts/with-test-services.sh --gnome), with
// the agent's Shell extension loaded (GnomeWithExtension) and without it (GnomeWithoutExtension:
// mutter's remote desktop and XWayland). Native clients (sv_wayland_client) print what they
// receive. The extension answers only the session's user: the test runs as that user, after it
// has asked once as root.
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ExtensionSetup.h"
#include "GnomeSession.h"
#include "LineProcess.h"
#include "RemoteDesktop.h"
#include "SessionUser.h"
#include "ShellExtension.h"
#include "VirtualKeyCodes.h"

namespace sv {
namespace {

using namespace std::chrono_literals;

std::string g_client;      // the native client, where the session user may run it
std::string g_xclient;     // the X client, likewise
std::string g_rootAnswer;  // what the extension said to root

std::string Output(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    pclose(pipe);
  }
  return output;
}

std::optional<Size> ScreenSize() {
  const QRect all = QGuiApplication::primaryScreen()->virtualGeometry();
  return Size{all.width(), all.height()};
}

bool OverviewActive() {
  QDBusMessage call = QDBusMessage::createMethodCall("org.gnome.Shell", "/org/gnome/Shell",
                                                     "org.freedesktop.DBus.Properties", "Get");
  call.setArguments({QString("org.gnome.Shell"), QString("OverviewActive")});
  const QDBusMessage reply = QDBusConnection::sessionBus().call(call);
  return reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

// A native window that prints what it receives.
struct Client {
  LineProcess process;
  Client(const std::string& appId, const std::string& title) {
    EXPECT_TRUE(process.Start(g_client, {appId, title}));
    EXPECT_TRUE(process.Next(Is("mapped"), 10s)) << process.Transcript();
  }
  bool GetsFocus() { return process.Next(Is("focus in"), 10s).has_value(); }
  bool Printed(const std::string& line) { return process.Next(Is(line), 10s).has_value(); }
  bool PrintedAny(const std::string& prefix) {
    const auto& lines = process.Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
};

// The strokes a player gets: Ctrl+P, Ctrl+Shift+F, Space.
struct Stroke {
  std::vector<KeyRecord> records;
  const char* arrives;
};

// Keys the program itself has no names for, in the Windows numbering.
constexpr std::uint8_t kEscape = 0x1B, kSpace = 0x20, kLeftWindows = 0x5B;

std::vector<KeyRecord> Chord(std::vector<std::uint8_t> keys) {
  std::vector<KeyRecord> records;
  for (std::uint8_t key : keys) records.push_back({key, false});
  for (auto key = keys.rbegin(); key != keys.rend(); ++key) records.push_back({*key, true});
  return records;
}

const Stroke kStrokes[] = {
    {Chord({kVirtualKeyCtrl, 'P'}), "press p mods ctrl"},
    {Chord({kVirtualKeyCtrl, kVirtualKeyShift, 'F'}), "press F mods shift+ctrl"},
    {Chord({kSpace}), "press space mods none"},
};

// "button left press at X Y": X and Y.
std::optional<Point> ClickedAt(Client& client) {
  const auto line = client.process.Next(StartsWith("button left press at "), 10s);
  Point at;
  if (!line || std::sscanf(line->c_str(), "button left press at %d %d", &at.x, &at.y) != 2) {
    return std::nullopt;
  }
  return at;
}

// Two clicks 10 pixels apart land 10 pixels apart in the window below: the pointer goes where
// it is told, wherever the Shell put the window.
void ExpectClicksWhereTold(InputSynth& input, Client& client) {
  const Point middle{640, 360};  // the new window is centred on the 1280x720 screen
  // A press that comes before the window knows the pointer is over it goes nowhere.
  input.SetCursorPosition(middle);
  ASSERT_TRUE(client.process.Next(StartsWith("pointer in "), 10s)) << client.process.Transcript();
  std::optional<Point> first, second;
  for (Point at : {middle, Point{middle.x + 10, middle.y + 10}}) {
    input.SetCursorPosition(at);
    input.SendMouseButton(MouseButtonEvent::LeftDown);
    input.SendMouseButton(MouseButtonEvent::LeftUp);
    (first ? second : first) = ClickedAt(client);
  }
  ASSERT_TRUE(first && second) << client.process.Transcript();
  EXPECT_EQ(second->x - first->x, 10);
  EXPECT_EQ(second->y - first->y, 10);
}

class GnomeWithExtension : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(shell_->Present()) << "run under with-test-services.sh --gnome with the extension";
    ASSERT_TRUE(session_.status) << session_.status.error().message;
    ASSERT_TRUE(session_.input && session_.windows);
  }

  // Gives the window the focus as a user's click would, and waits until the client has it: a
  // window just mapped takes the focus once the Shell shows it, which could come after an
  // activation of another window otherwise.
  void FocusOn(Client& client, WindowId window) {
    session_.windows->Activate(window);
    ASSERT_TRUE(session_.windows->WaitForFocus(window, 5s));
    ASSERT_TRUE(client.GetsFocus()) << client.process.Transcript();
  }

  // The window listed with this class; 0 when there is none.
  WindowId WindowOf(const std::string& className) {
    WindowAction action(*session_.windows);
    for (WindowId window : session_.windows->TopLevelWindows()) {
      const auto facts = session_.windows->Describe(window);
      if (facts && facts->className == className) return window;
    }
    return 0;
  }

  std::shared_ptr<ShellExtension> shell_ =
      std::make_shared<ShellExtension>(QDBusConnection::sessionBus());
  SessionServices session_ = OpenGnomeSession(true);
};

TEST_F(GnomeWithExtension, ServesTheSessionWithoutProblems) {
  EXPECT_TRUE(session_.problems.empty()) << session_.problems.front();
  EXPECT_EQ(session_.description, "GNOME Shell (the agent's Shell extension)");
}

TEST_F(GnomeWithExtension, ListsNativeWindowsByClassAndTitle) {
  Client player("svplayer", "Test player");
  Client other("svother", "Other window");
  const WindowId window = WindowOf("svplayer");
  ASSERT_NE(window, 0u);
  EXPECT_NE(WindowOf("svother"), 0u);
  EXPECT_EQ(session_.windows->FindByTitle("Test player"), window);
  EXPECT_EQ(session_.windows->FindByTitle("No such window"), 0u);
  const auto facts = session_.windows->Describe(window);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->title, "Test player");
  EXPECT_FALSE(facts->hasParent);
  EXPECT_FALSE(session_.windows->Describe(window + 100000));
}

TEST_F(GnomeWithExtension, StrokesReachThePlayerEachTimeAnotherWindowHadTheFocus) {
  Client player("svplayer", "Test player");
  Client other("svother", "Other window");
  const WindowId playerWindow = WindowOf("svplayer"), otherWindow = WindowOf("svother");
  ASSERT_TRUE(playerWindow && otherWindow);
  ASSERT_NO_FATAL_FAILURE(FocusOn(other, otherWindow));
  for (const Stroke& stroke : kStrokes) {
    SCOPED_TRACE(stroke.arrives);
    session_.windows->Activate(otherWindow);
    ASSERT_TRUE(session_.windows->WaitForFocus(otherWindow, 5s));
    EXPECT_FALSE(session_.windows->HasFocus(playerWindow));
    session_.windows->Activate(playerWindow);
    ASSERT_TRUE(session_.windows->WaitForFocus(playerWindow, 5s));
    session_.input->SendKeys(stroke.records);
    EXPECT_TRUE(player.Printed(stroke.arrives)) << player.process.Transcript();
  }
  EXPECT_FALSE(other.PrintedAny("press")) << other.process.Transcript();
}

TEST_F(GnomeWithExtension, ActivatingRestoresAMinimisedWindow) {
  Client player("svplayer", "Test player");
  Client other("svother", "Other window");
  const WindowId window = WindowOf("svplayer");
  ASSERT_NE(window, 0u);
  ASSERT_NO_FATAL_FAILURE(FocusOn(other, WindowOf("svother")));
  ASSERT_TRUE(shell_->SetMinimised(window, true).value());
  EXPECT_EQ(session_.windows->IsMinimised(window), true);

  session_.windows->Activate(window);
  EXPECT_TRUE(session_.windows->WaitForFocus(window, 5s));
  EXPECT_EQ(session_.windows->IsMinimised(window), false);
  session_.input->SendKeys(kStrokes[2].records);
  EXPECT_TRUE(player.Printed(kStrokes[2].arrives)) << player.process.Transcript();
  EXPECT_FALSE(shell_->Activate(window + 100000).value());  // gone: nothing to do
}

TEST_F(GnomeWithExtension, ActivatingLeavesTheOverview) {
  Client player("svplayer", "Test player");
  const WindowId window = WindowOf("svplayer");
  ASSERT_NE(window, 0u);
  ASSERT_NO_FATAL_FAILURE(FocusOn(player, window));
  // The Super key opens the overview, where keys would go into its search field.
  session_.input->SendKeys(Chord({kLeftWindows}));
  ASSERT_TRUE(WaitUntil(OverviewActive, 5s));

  session_.windows->Activate(window);
  EXPECT_TRUE(session_.windows->WaitForFocus(window, 5s));
  EXPECT_FALSE(OverviewActive());  // gone before the activation was answered
  session_.input->SendKeys(kStrokes[2].records);
  EXPECT_TRUE(player.Printed(kStrokes[2].arrives)) << player.process.Transcript();
}

TEST_F(GnomeWithExtension, ThePointerMovesAndClicks) {
  Client player("svplayer", "Test player");
  // Brought forward, out of the overview the Shell starts with.
  const WindowId window = WindowOf("svplayer");
  session_.windows->Activate(window);
  ASSERT_TRUE(session_.windows->WaitForFocus(window, 5s));
  session_.input->SetCursorPosition({300, 200});
  EXPECT_EQ(session_.input->CursorPosition(), (Point{300, 200}));
  ExpectClicksWhereTold(*session_.input, player);
}

// A caller that ends (or crashes) while it holds Shift down leaves no Shift held for the user.
TEST_F(GnomeWithExtension, KeysHeldByACallerThatLeftAreLetGo) {
  Client player("svplayer", "Test player");
  ASSERT_NO_FATAL_FAILURE(FocusOn(player, WindowOf("svplayer")));
  const std::string reply = Output(
      "gdbus call --session -d org.sonavista.Shell -o /org/sonavista/Shell "
      "-m org.sonavista.Shell1.SendKeys '[65505]' '[true]' 2>&1");
  ASSERT_EQ(reply, "()\n");
  ASSERT_TRUE(player.Printed("press Shift_L mods none")) << player.process.Transcript();
  EXPECT_TRUE(player.Printed("release Shift_L mods shift")) << player.process.Transcript();
  session_.input->SendKeys(Chord({'P'}));
  EXPECT_TRUE(player.Printed("press p mods none")) << player.process.Transcript();
}

TEST_F(GnomeWithExtension, AnswersOnlyTheSessionsUser) {
  if (g_rootAnswer.empty()) GTEST_SKIP() << "asks as root, and the session runs as this user";
  EXPECT_NE(g_rootAnswer.find("AccessDenied"), std::string::npos) << g_rootAnswer;
}

class GnomeWithoutExtension : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ShellExtension(QDBusConnection::sessionBus()).Present())
        << "run under with-test-services.sh --gnome without the extension";
  }
  // The overview the Shell starts with takes the keys until Escape closes it.
  void LeaveOverview(InputSynth& input) {
    if (!OverviewActive()) return;
    input.SendKeys(Chord({kEscape}));
    ASSERT_TRUE(WaitUntil([] { return !OverviewActive(); }, 5s));
  }
};

TEST_F(GnomeWithoutExtension, EnablesTheExtensionAndSaysThatALogOutIsNeeded) {
  // The user's other extensions stay enabled.
  Output("gsettings set org.gnome.shell enabled-extensions \"['other@example.org']\"");
  Output("gsettings reset org.gnome.shell disabled-extensions");
  const SessionServices first = OpenGnomeSession(false);
  ASSERT_TRUE(first.status) << first.status.error().message;
  ASSERT_EQ(first.problems.size(), 1u);
  EXPECT_NE(first.problems[0].find("is enabled now"), std::string::npos) << first.problems[0];
  EXPECT_NE(first.problems[0].find("log out and in once"), std::string::npos);
  EXPECT_EQ(Output("gsettings get org.gnome.shell enabled-extensions"),
            std::string("['other@example.org', '") + kShellExtensionUuid + "']\n");

  const SessionServices again = OpenGnomeSession(false);
  ASSERT_EQ(again.problems.size(), 1u);
  EXPECT_NE(again.problems[0].find("is enabled but not running"), std::string::npos)
      << again.problems[0];
}

// Turned off in GNOME's Extensions app: it stays off, and the user learns how to turn it on.
TEST_F(GnomeWithoutExtension, LeavesTheExtensionOffWhenTheUserTurnedItOff) {
  Output("gsettings reset org.gnome.shell enabled-extensions");
  Output(std::string("gsettings set org.gnome.shell disabled-extensions \"['") +
         kShellExtensionUuid + "']\"");
  const SessionServices session = OpenGnomeSession(false);
  Output("gsettings reset org.gnome.shell disabled-extensions");
  ASSERT_TRUE(session.status) << session.status.error().message;
  ASSERT_EQ(session.problems.size(), 1u);
  EXPECT_NE(session.problems[0].find("is turned off"), std::string::npos) << session.problems[0];
  EXPECT_NE(session.problems[0].find("gnome-extensions enable"), std::string::npos);
  EXPECT_EQ(Output("gsettings get org.gnome.shell enabled-extensions").find(kShellExtensionUuid),
            std::string::npos);
}

TEST_F(GnomeWithoutExtension, StrokesAndThePointerGoThroughTheRemoteDesktop) {
  SessionServices session = OpenGnomeSession(true);
  ASSERT_TRUE(session.status && session.input);
  ASSERT_NO_FATAL_FAILURE(LeaveOverview(*session.input));
  Client player("svplayer", "Test player");
  ASSERT_TRUE(player.GetsFocus());
  for (const Stroke& stroke : kStrokes) {
    SCOPED_TRACE(stroke.arrives);
    session.input->SendKeys(stroke.records);
    EXPECT_TRUE(player.Printed(stroke.arrives)) << player.process.Transcript();
  }
  ExpectClicksWhereTold(*session.input, player);
}

TEST_F(GnomeWithoutExtension, FindsXWaylandWindowsOnly) {
  Client native("svplayer", "Native player");
  LineProcess x;
  const std::string log = std::string(std::getenv("HOME")) + "/xplayer.log";
  ASSERT_TRUE(x.Start(g_xclient, {"svxplayer", "XWayland player", log}));
  SessionServices session = OpenGnomeSession(false);
  ASSERT_TRUE(session.status && session.windows);
  WindowId window = 0;
  ASSERT_TRUE(WaitUntil(
      [&] { return (window = session.windows->FindByTitle("XWayland player")) != 0; }, 10s));
  const auto facts = session.windows->Describe(window);
  ASSERT_TRUE(facts);
  EXPECT_EQ(facts->className, "svxplayer");
  EXPECT_EQ(session.windows->FindByTitle("Native player"), 0u);
}

// The Shell's indicator stops the session from outside: the next stroke opens a new one, and
// arrives.
TEST_F(GnomeWithoutExtension, AStrokeAfterTheSessionWasStoppedGoesThroughANewOne) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // A headless seat has a keyboard only while a virtual one is there: with the session's gone,
  // windows would lose the keyboard. This one stands for the keyboard of a real desktop.
  RemoteDesktop keyboard(bus, ScreenSize, 60s);
  const KeysymEvent shift[] = {{0xffe1, true}, {0xffe1, false}};
  ASSERT_TRUE(keyboard.SendKeys(shift));
  RemoteDesktop remote(bus, ScreenSize, 10s);
  const KeysymEvent escape[] = {{0xff1b, true}, {0xff1b, false}};
  ASSERT_TRUE(remote.SendKeys(escape));  // leaves the overview
  ASSERT_TRUE(WaitUntil([] { return !OverviewActive(); }, 5s));
  Client player("svplayer", "Test player");
  ASSERT_TRUE(player.GetsFocus());
  const QString stopped = remote.SessionPath();
  const QDBusMessage stop = bus.call(QDBusMessage::createMethodCall(
      "org.gnome.Mutter.RemoteDesktop", stopped, "org.gnome.Mutter.RemoteDesktop.Session", "Stop"));
  ASSERT_EQ(stop.type(), QDBusMessage::ReplyMessage) << stop.errorMessage().toStdString();

  const KeysymEvent space[] = {{0x20, true}, {0x20, false}};
  const Result<void> sent = remote.SendKeys(space);
  ASSERT_TRUE(sent) << sent.error().message;
  EXPECT_TRUE(player.Printed("press space mods none")) << player.process.Transcript();
  EXPECT_NE(remote.SessionPath(), stopped);
}

TEST_F(GnomeWithoutExtension, TheRemoteDesktopSessionEndsWhenIdle) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  RemoteDesktop remote(bus, ScreenSize, 50ms);
  const KeysymEvent shift[] = {{0xffe1, true}, {0xffe1, false}};
  ASSERT_TRUE(remote.SendKeys(shift));
  const QString path = remote.SessionPath();
  ASSERT_FALSE(path.isEmpty());
  EXPECT_TRUE(WaitUntil(
      [&] {
        QCoreApplication::processEvents();
        return remote.SessionPath().isEmpty();
      },
      5s));
  // Mutter has let go of it.
  QDBusMessage introspect = QDBusMessage::createMethodCall(
      "org.gnome.Mutter.RemoteDesktop", path, "org.freedesktop.DBus.Introspectable", "Introspect");
  EXPECT_TRUE(WaitUntil(
      [&] {
        const QDBusMessage reply = bus.call(introspect);
        return reply.type() == QDBusMessage::ReplyMessage &&
               !reply.arguments().value(0).toString().contains("RemoteDesktop.Session");
      },
      5s));
  // The next stroke opens a new one.
  ASSERT_TRUE(remote.SendKeys(shift));
  EXPECT_FALSE(remote.SessionPath().isEmpty());
  EXPECT_NE(remote.SessionPath(), path);
}

}  // namespace
}  // namespace sv

// As root: asks the extension once, then becomes the session's user, with a copy of the client
// that user may run.
int main(int argc, char** argv) {
  sv::g_client = SV_WAYLAND_CLIENT;
  sv::g_xclient = SV_TEST_CLIENT;
  const char* user = std::getenv("SV_SESSION_USER");
  if (getuid() == 0 && user != nullptr) {
    sv::g_rootAnswer = sv::Output(
        "gdbus call --session -d org.sonavista.Shell -o /org/sonavista/Shell "
        "-m org.sonavista.Shell1.ListWindows 2>&1");
    sv::g_client = RunnableBySessionUser(SV_WAYLAND_CLIENT);
    sv::g_xclient = RunnableBySessionUser(SV_TEST_CLIENT);
    const std::string ids = sv::Output(std::string("id -u ") + user + " && id -g " + user);
    uid_t uid = 0;
    gid_t gid = 0;
    if (std::sscanf(ids.c_str(), "%u %u", &uid, &gid) != 2 || setgroups(0, nullptr) != 0 ||
        setgid(gid) != 0 || setuid(uid) != 0) {
      std::fprintf(stderr, "cannot become the session's user %s\n", user);
      return 1;
    }
    setenv("HOME", std::getenv("SV_SESSION_HOME"), 1);
  }
  QGuiApplication app(argc, argv);  // on XWayland: the screen's size
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
