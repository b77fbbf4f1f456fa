// The agent measured on a desktop (run by scripts/bench.sh on the private one of
// scripts/with-test-services.sh): this program is the receiver (it serves the virtual receiver's
// socket) and the player (an X window of its own class), so that it times each press from the
// report it sends to the key press its window receives. The same presses go through xbindkeys and
// `xdotool key`, the set-up a user would make instead, side by side. Prints one "name value" line
// per figure.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ConfigFile.h"
#include "DeviceFile.h"
#include "VirtualReceiverProtocol.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kTickMs = 10;
// How often `sonavista-remote` sends an idle report unless told otherwise: the bundled tick.
constexpr auto kRemotePeriod = std::chrono::milliseconds(50);
constexpr std::uint8_t kProgramButton3 = 0x22;
constexpr char kPlayerClass[] = "svbench";
constexpr int kStarts = 11;

[[noreturn]] void Fail(const std::string& why) {
  std::cerr << "desktop_bench: " << why << '\n';
  std::exit(1);
}

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// An installation in a temporary directory: the agent beside a config/ with a 10 ms tick and one
// player, this program's window, whose five buttons all send Space.
struct Installation {
  explicit Installation(const std::string& agent) {
    std::string pattern = (fs::temp_directory_path() / "sv-desktop-bench.XXXXXX").string();
    root = mkdtemp(pattern.data());
    fs::create_directories(root / "config");
    fs::copy_file(agent, root / "sonavista");
    const std::array<std::int64_t, 7> values = {3, 5, 2, 4, kTickMs, 200, 255};
    std::ofstream ini(root / "config/config.ini", std::ios::binary);
    for (auto value : values) ini << value << "\r\n";
    ini << *sv::CheckValue(values) << "\r\n";
    std::ofstream(root / "config/mapping.txt", std::ios::binary)
        << "Multi-Media Control Map File\r\n\r\n000App_Name = Bench player\r\nApp_Class = "
        << kPlayerClass
        << "\r\nApp_File = true\r\nPlay_ACTION = 00000020\r\nStop_ACTION = 00000020\r\n"
           "Mute_ACTION = 00000020\r\nBack_ACTION = 00000020\r\nFwd_ACTION = 00000020\r\n\r\n"
           "- END -\r\n";
    std::ofstream(root / "config/device.txt", std::ios::binary) << sv::FormatDeviceFile(
        5, {{{"Bench player", "/usr/bin/true"}, {"None", "Not Set"}, {"None", "Not Set"}}});
  }
  ~Installation() { fs::remove_all(root); }
  fs::path root;
};

// The virtual receiver: one listening socket, one agent connected at a time.
class Receiver {
 public:
  explicit Receiver(std::string path) : path_(std::move(path)) {}
  ~Receiver() { Unplug(); }

  void Plug() {
    listener_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 4) != 0) {
      Fail("cannot serve " + path_ + ": " + std::strerror(errno));
    }
  }

  void Unplug() {
    if (client_ >= 0) close(client_);
    if (listener_ >= 0) {
      close(listener_);
      unlink(path_.c_str());
    }
    client_ = listener_ = -1;
  }

  // Takes a waiting connection and greets it; streams idle reports as the virtual remote does:
  // one per tick-long slot, left out while the agent has not read the last report.
  void Serve() {
    pollfd entry{listener_, POLLIN, 0};
    if (listener_ >= 0 && poll(&entry, 1, 0) == 1) {
      if (client_ >= 0) close(client_);
      client_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      const auto hello = sv::EncodeHello({0x0AD1, 0x17F2, 0x0105, 4});
      send(client_, hello.data(), hello.size(), MSG_NOSIGNAL);
      nextSlot_ = Clock::now();
    }
    if (client_ < 0) return;
    const auto now = Clock::now();
    if (pressSent_ && !pressRead_ && Drained()) pressRead_ = now;
    if (now >= nextSlot_) {
      if (Drained()) Send(0);
      nextSlot_ += period_;
      if (nextSlot_ <= now) nextSlot_ = now + period_;
    }
  }

  // A button goes down: its report is sent at once, as a receiver does, behind any report the
  // agent has not read yet. The time it went.
  Clock::time_point Press(std::uint8_t key) {
    pressRead_.reset();
    pressSent_ = Send(key);
    return *pressSent_;
  }

  // The button comes up again: a report of no button, at once.
  void Release() {
    pressSent_.reset();
    pressRead_.reset();
    if (client_ >= 0) Send(0);
  }

  // When the agent had read the last press (noticed while serving), if it had.
  std::optional<Clock::time_point> PressRead() const { return pressRead_; }

  // How long serving may wait: while reads are timed, briefly while a press waits to be read;
  // otherwise until the next idle report is due. The harness must not keep the two cores busy
  // itself while it times the agent.
  Clock::duration Nap() const {
    if (client_ < 0) return 5ms;
    if (timeReads_ && pressSent_ && !pressRead_) return 100us;
    return std::clamp<Clock::duration>(nextSlot_ - Clock::now(), 0ns, 5ms);
  }

  bool Connected() const { return client_ >= 0; }

  // Whether serving looks often enough to tell when the agent read a press. Those looks wake the
  // harness every 0.1 ms while a press waits, which costs the agent's cores enough to show in the
  // slowest presses, so presses are timed without them.
  void TimeReads(bool on) { timeReads_ = on; }

  // How often an idle report goes: one per tick, or slower to make each read wait.
  void SetPeriod(std::chrono::milliseconds period) { period_ = period; }

 private:
  bool Drained() const {
    int queued = 0;
    return ioctl(client_, SIOCOUTQ, &queued) == 0 && queued == 0;
  }

  Clock::time_point Send(std::uint8_t key) {
    const std::array<std::uint8_t, 4> report = {0x00, key, 0x00, 0x00};
    lastSent_ = Clock::now();
    send(client_, report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    return lastSent_;
  }

  std::string path_;
  int listener_ = -1;
  int client_ = -1;
  Clock::time_point lastSent_{};
  std::chrono::milliseconds period_{kRemotePeriod};
  Clock::time_point nextSlot_{};
  std::optional<Clock::time_point> pressSent_;
  std::optional<Clock::time_point> pressRead_;
  bool timeReads_ = false;
};

// The player: a mapped window of kPlayerClass with the focus, noting when Space arrives.
class Player {
 public:
  Player() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) Fail("no X display");
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 300, 200, 0, 0, 0);
    XClassHint hint{const_cast<char*>(kPlayerClass), const_cast<char*>(kPlayerClass)};
    XSetClassHint(display_, window_, &hint);
    XStoreName(display_, window_, "Bench player");
    XSelectInput(display_, window_, KeyPressMask | StructureNotifyMask | FocusChangeMask);
    XMapRaised(display_, window_);
    for (XEvent event;
         XWindowEvent(display_, window_, StructureNotifyMask, &event), event.type != MapNotify;) {
    }
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    XSync(display_, False);
    space_ = XKeysymToKeycode(display_, XK_space);
  }
  ~Player() { XCloseDisplay(display_); }

  // Waits for the next Space press, serving `idle` meanwhile at least once per `nap`; its
  // arrival, or nothing.
  std::optional<Clock::time_point> NextSpace(const std::function<void()>& idle,
                                             const std::function<Clock::duration()>& nap,
                                             Clock::duration timeout = 2s) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == KeyPress && event.xkey.keycode == space_) return Clock::now();
        if (event.type == KeyPress) ++otherKeys_;
      }
      pollfd entry{ConnectionNumber(display_), POLLIN, 0};
      const auto napped = std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::clamp<Clock::duration>(nap(), 0ns, deadline - Clock::now()));
      const timespec wait{0, static_cast<long>(napped.count())};
      ppoll(&entry, 1, &wait, nullptr);
      idle();
    }
    return std::nullopt;
  }

  // Where the input focus is, for a failure's message.
  std::string FocusNote() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    char note[96];
    std::snprintf(note, sizeof note, "the focus is on 0x%lx, the player is 0x%lx, other keys %d",
                  focus, window_, otherKeys_);
    return note;
  }

  // A key press and release through XTest, as a keyboard makes them.
  Clock::time_point Type(KeySym keysym) {
    const KeyCode code = XKeysymToKeycode(display_, keysym);
    const auto sent = Clock::now();
    XTestFakeKeyEvent(display_, code, True, 0);
    XTestFakeKeyEvent(display_, code, False, 0);
    XFlush(display_);
    return sent;
  }

 private:
  Display* display_;
  Window window_;
  int otherKeys_ = 0;
  KeyCode space_;
};

// Pings the agent's event loop through one of its X windows (_NET_WM_PING, which Qt answers on
// the user-interface thread): a ping that comes while the loop is busy or blocked waits for it.
class LoopProbe {
 public:
  // `idle` serves the receiver while the candidates are tried.
  LoopProbe(pid_t agent, const std::function<void()>& idle) {
    display_ = XOpenDisplay(nullptr);
    if (!display_) Fail("no X display");
    root_ = DefaultRootWindow(display_);
    protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    ping_ = XInternAtom(display_, "_NET_WM_PING", False);
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    // The answer goes to the root window, to those who watch its structure.
    XSelectInput(display_, root_, StructureNotifyMask | SubstructureNotifyMask);
    // Not every window of the agent's is one its toolkit answers for: the first that answers.
    std::vector<Window> candidates;
    FindPingable(root_, agent, candidates);
    for (Window candidate : candidates) {
      target_ = candidate;
      if (Ping(idle, 500ms)) return;
    }
    Fail("the agent has no window that answers pings");
  }
  ~LoopProbe() { XCloseDisplay(display_); }

  // The round trip of one ping, serving `idle` meanwhile; nothing after `timeout`.
  std::optional<Clock::duration> Ping(const std::function<void()>& idle,
                                      Clock::duration timeout = 2s) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target_;
    event.xclient.message_type = protocols_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping_);
    event.xclient.data.l[1] = ++serial_;
    event.xclient.data.l[2] = static_cast<long>(target_);
    const auto sent = Clock::now();
    XSendEvent(display_, target_, False, NoEventMask, &event);
    XFlush(display_);
    while (Clock::now() - sent < timeout) {
      while (XPending(display_)) {
        XNextEvent(display_, &event);
        if (event.type == ClientMessage && event.xclient.message_type == protocols_ &&
            event.xclient.data.l[0] == static_cast<long>(ping_) &&
            event.xclient.data.l[1] == serial_) {
          return Clock::now() - sent;
        }
      }
      pollfd entry{ConnectionNumber(display_), POLLIN, 0};
      poll(&entry, 1, 1);
      idle();
    }
    return std::nullopt;
  }

 private:
  void FindPingable(Window window, pid_t agent, std::vector<Window>& found) {
    if (OwnedBy(window, agent) && AnswersPings(window)) found.push_back(window);
    Window rootReturn, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display_, window, &rootReturn, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) FindPingable(children[i], agent, found);
    if (children) XFree(children);
  }

  bool OwnedBy(Window window, pid_t agent) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = nullptr;
    bool owned = XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type,
                                    &format, &items, &after, &data) == Success &&
                 data && items == 1 &&
                 static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == agent;
    if (data) XFree(data);
    return owned;
  }

  bool AnswersPings(Window window) {
    Atom* atoms = nullptr;
    int count = 0;
    bool answers = false;
    if (XGetWMProtocols(display_, window, &atoms, &count)) {
      answers = std::find(atoms, atoms + count, ping_) != atoms + count;
      XFree(atoms);
    }
    return answers;
  }

  Display* display_;
  Window root_;
  Window target_ = 0;
  Atom protocols_, ping_, pidAtom_;
  long serial_ = 0;
};

// A child process; SIGTERM and a wait at the end.
class Child {
 public:
  Child(const std::vector<std::string>& command, bool pipeErr) {
    int pipeFds[2] = {-1, -1};
    if (pipeErr && pipe2(pipeFds, O_CLOEXEC) != 0) Fail("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      if (pipeErr) dup2(pipeFds[1], STDERR_FILENO);
      std::vector<char*> argv;
      for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    if (pipeErr) {
      close(pipeFds[1]);
      err_ = pipeFds[0];
    }
  }
  ~Child() {
    Stop();
    if (err_ >= 0) close(err_);
  }
  // SIGTERM, and waits until it has ended.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }
  pid_t pid() const { return pid_; }

  // Reads what it has written to standard error so far, so that a full pipe never stops it;
  // only the last lines are kept.
  void Collect() {
    for (char chunk[512];;) {
      pollfd entry{err_, POLLIN, 0};
      if (err_ < 0 || poll(&entry, 1, 0) != 1) break;
      const ssize_t got = read(err_, chunk, sizeof chunk);
      if (got <= 0) break;
      text_.append(chunk, static_cast<std::size_t>(got));
    }
    if (text_.size() > 64 * 1024) text_.erase(0, text_.find('\n', text_.size() - 4096) + 1);
  }

  // The last lines it wrote to standard error that no wait has read.
  std::string Unread() {
    Collect();
    const std::size_t from = text_.size() > 2048 ? text_.find('\n', text_.size() - 2048) + 1 : 0;
    return text_.substr(from);
  }

  // Waits for a standard error line that starts with `prefix`, serving `idle` meanwhile.
  bool WaitForLine(const std::string& prefix, const std::function<void()>& idle,
                   Clock::duration timeout = 10s) {
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
      pollfd entry{err_, POLLIN, 0};
      if (poll(&entry, 1, 1) == 1) {
        char chunk[512];
        ssize_t got = read(err_, chunk, sizeof chunk);
        if (got <= 0) return false;
        text_.append(chunk, static_cast<std::size_t>(got));
      }
      // Lines that `idle` collected are looked at too.
      for (std::size_t end; (end = text_.find('\n')) != std::string::npos;) {
        const std::string line = text_.substr(0, end);
        text_.erase(0, end + 1);
        if (line.rfind(prefix, 0) == 0) return true;
      }
      idle();
    }
    return false;
  }

 private:
  pid_t pid_;
  int err_ = -1;
  std::string text_;
};

// CPU time the process has run, from the scheduler's own account.
Clock::duration CpuTime(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  long long nanoseconds = 0;
  stat >> nanoseconds;
  return std::chrono::nanoseconds(nanoseconds);
}

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Serves `idle` for `span`, at least once per `nap`.
void Idle(
    Clock::duration span, const std::function<void()>& idle,
    const std::function<Clock::duration()>& nap = [] { return 1s; }) {
  const auto end = Clock::now() + span;
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    idle();
    const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(
        std::min<Clock::duration>(nap(), end - now));
    if (wait.count() > 0) usleep(static_cast<useconds_t>(wait.count()));
  }
}

// CPU per tick of the plainest loop doing an idle tick's work: wake on a timer every tick and
// look at a directory watch without waiting; a child process runs it for `span`.
double PlainLoopCpuPerTickUs(Clock::duration span) {
  const pid_t child = fork();
  if (child == 0) {
    const int timer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    inotify_add_watch(watch, fs::temp_directory_path().c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    const itimerspec every{{0, kTickMs * 1'000'000}, {0, kTickMs * 1'000'000}};
    timerfd_settime(timer, 0, &every, nullptr);
    for (;;) {
      pollfd entry{timer, POLLIN, 0};
      poll(&entry, 1, -1);
      std::uint64_t expirations = 0;
      if (read(timer, &expirations, sizeof expirations) < 0) _exit(1);
      char events[4096];
      if (read(watch, events, sizeof events) > 0) continue;
    }
  }
  Idle(200ms, [] {});
  const auto before = CpuTime(child);
  Idle(span, [] {});
  const auto used = CpuTime(child) - before;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  return Milliseconds(used) * 1000 / (Milliseconds(span) / kTickMs);
}

// Percentiles of the latencies in milliseconds.
void PrintLatencies(const std::string& name, std::vector<double> latencies, int asked) {
  std::sort(latencies.begin(), latencies.end());
  auto at = [&](double share) {
    if (latencies.empty()) return -1.0;
    return latencies[std::min(latencies.size() - 1,
                              static_cast<std::size_t>(share * latencies.size()))];
  };
  std::printf("%s_presses %zu\n%s_lost %d\n%s_p50_ms %.2f\n%s_p99_ms %.2f\n", name.c_str(),
              latencies.size(), name.c_str(), asked - static_cast<int>(latencies.size()),
              name.c_str(), at(0.50), name.c_str(), at(0.99));
}

// System calls the process makes in `span`, counted by strace; -1 without strace.
long SystemCalls(pid_t pid, Clock::duration span, const std::function<void()>& idle,
                 const std::function<Clock::duration()>& nap, const fs::path& scratch) {
  const fs::path out = scratch / "strace.txt";
  {
    Child strace({"strace", "-f", "-c", "-q", "-o", out.string(), "-p", std::to_string(pid)},
                 false);
    Idle(span, idle, nap);
    kill(strace.pid(), SIGINT);
  }
  std::ifstream summary(out);
  if (!summary) return -1;
  for (std::string line; std::getline(summary, line);) {
    if (line.find("total") == std::string::npos) continue;
    // "100.00    0.001234           5       240        12 total": the fourth column.
    std::istringstream fields(line);
    std::string percent, seconds, usecs;
    long calls = -1;
    fields >> percent >> seconds >> usecs >> calls;
    return calls;
  }
  return 0;  // strace writes no total when it saw no call
}

// The X requests of every client that connects through xtrace's proxy display, as xtrace logs
// them ("000:<:002a: 24: Request(20): GetProperty ...").
class XRequestLog {
 public:
  explicit XRequestLog(const fs::path& out) : out_(out) {
    for (int number = 90 + getpid() % 400;; ++number) {
      if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
        display_ = ":" + std::to_string(number);
        break;
      }
    }
    // Its notes on standard error (connections, atoms it did not expect) are not figures.
    xtrace_ = std::make_unique<Child>(
        std::vector<std::string>{
            "sh", "-c",
            "exec xtrace -n -k -D " + display_ + " -o '" + out_.string() + "' 2>/dev/null"},
        false);
    const auto deadline = Clock::now() + 10s;
    while (!fs::exists("/tmp/.X11-unix/X" + display_.substr(1)) && Clock::now() < deadline) {
      usleep(10'000);
    }
    if (!fs::exists("/tmp/.X11-unix/X" + display_.substr(1))) Fail("xtrace did not start");
  }

  const std::string& display() const { return display_; }

  // The requests logged so far, by name.
  std::map<std::string, long> Requests() const {
    std::ifstream in(out_);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::regex request(
        R"(\d{3}:<:[0-9a-f]{4}:\s*\d+: ([A-Za-z0-9-]*)Request\(([0-9,]+)\): (\S+))");
    std::map<std::string, long> counts;
    for (std::sregex_iterator it(text.begin(), text.end(), request), end; it != end; ++it) {
      const std::string name = (*it)[3];
      ++counts[name != "UNKNOWN" ? name : (*it)[1].str() + "(" + (*it)[2].str() + ")"];
    }
    return counts;
  }

 private:
  fs::path out_;
  std::string display_;
  std::unique_ptr<Child> xtrace_;
};

long Total(const std::map<std::string, long>& counts) {
  long total = 0;
  for (const auto& [name, count] : counts) total += count;
  return total;
}

// X requests per program-button press with the player already found: an agent that talks to the
// X server through xtrace is pressed `presses` times, less what it asks while idle for as long.
void PrintXRequestsPerPress(const std::string& agent, const fs::path& scratch, Receiver& receiver,
                            const std::function<void()>& serve,
                            const std::function<std::vector<double>(int)>& measure, int presses) {
  XRequestLog log(scratch / "xtrace.txt");
  Child traced({"env", "DISPLAY=" + log.display(), agent, "--virtual-receiver",
                (scratch / "receiver").string(), "--verbose"},
               true);
  receiver.Plug();
  if (!traced.WaitForLine("receiver connected", serve)) Fail("the traced agent did not connect");
  measure(5);  // the player is found
  const auto nap = [&] { return receiver.Nap(); };
  Idle(500ms, serve, nap);

  auto before = log.Requests();
  auto started = Clock::now();
  Idle(2s, serve, nap);
  const double idlePerSecond = (Total(log.Requests()) - Total(before)) /
                               std::chrono::duration<double>(Clock::now() - started).count();

  before = log.Requests();
  started = Clock::now();
  measure(presses);
  const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
  const auto after = log.Requests();
  std::printf("x_requests_per_press %.1f\n",
              (Total(after) - Total(before) - idlePerSecond * seconds) / presses);
  std::printf("x_requests_idle_per_tick %.2f\n", idlePerSecond * kTickMs / 1000);
  std::string kinds;
  for (const auto& [name, count] : after) {
    const auto earlier = before.find(name);
    const long made = count - (earlier == before.end() ? 0 : earlier->second);
    if (made == 0) continue;
    char share[64];
    std::snprintf(share, sizeof share, "%s%s=%.1f", kinds.empty() ? "" : ",", name.c_str(),
                  double(made) / presses);
    kinds += share;
  }
  std::printf("x_request_kinds_per_press %s\n", kinds.empty() ? "none" : kinds.c_str());
  receiver.Unplug();
}

}  // namespace

int main(int argc, char** argv) {
  std::string agent;
  int presses = 1000;
  double idleSeconds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--agent")
      agent = argv[i + 1];
    else if (option == "--presses")
      presses = std::atoi(argv[i + 1]);
    else if (option == "--idle-seconds")
      idleSeconds = std::atof(argv[i + 1]);
    else
      Fail("unknown option " + option);
  }
  if (agent.empty()) Fail("usage: desktop_bench --agent PATH [--presses N] [--idle-seconds S]");
  const auto idleSpan =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(idleSeconds));
  const double idleTicks = idleSeconds * 1000 / kTickMs;

  Installation installation(agent);
  Player player;
  Receiver receiver((installation.root / "receiver").string());
  // Serving also reads the agent's standard error: its lines must not fill the pipe.
  Child* agentAlive = nullptr;
  auto serve = [&] {
    receiver.Serve();
    if (agentAlive) agentAlive->Collect();
  };
  const auto nap = [&] { return receiver.Nap(); };
  receiver.Plug();

  // Start-up: from the start to the first receiver connect, over several starts (one start
  // says more about what else the machine did at that moment than about the agent). The last
  // one stays for the rest of the run.
  const std::vector<std::string> agentCommand = {
      (installation.root / "sonavista").string(), "--virtual-receiver",
      (installation.root / "receiver").string(), "--verbose"};
  std::vector<double> starts;
  std::unique_ptr<Child> started;
  for (int i = 0; i < kStarts; ++i) {
    if (started) {
      started->Stop();
      Idle(300ms, serve, nap);  // the desktop settles after the icon has gone
    }
    const auto begun = Clock::now();
    started = std::make_unique<Child>(agentCommand, true);
    if (!started->WaitForLine("receiver connected", serve)) {
      Fail("the agent did not connect");
    }
    starts.push_back(Milliseconds(Clock::now() - begun));
  }
  Child& sonavista = *started;
  agentAlive = &sonavista;
  std::sort(starts.begin(), starts.end());
  std::printf("start_to_connect_ms %.1f\nstart_to_connect_slowest_ms %.1f\n",
              starts[starts.size() / 2], starts.back());

  // Each press: the button's report, idle reports until the player has Space, the release's
  // report. `actions` gets the part from the agent's read of the press to the key press.
  std::mt19937 random(13);
  std::uniform_int_distribution<int> phase(0, kTickMs * 1000 - 1);
  auto measure = [&](int count, const std::function<Clock::time_point()>& press,
                     std::vector<double>* actions = nullptr) {
    std::vector<double> latencies;
    int lostInARow = 0;
    for (int i = 0; i < count; ++i) {
      const auto sent = press();
      if (auto arrived = player.NextSpace(serve, nap)) {
        lostInARow = 0;
        latencies.push_back(Milliseconds(*arrived - sent));
        const auto read = receiver.PressRead();
        if (actions && read && *read <= *arrived)
          actions->push_back(Milliseconds(*arrived - *read));
      } else if (++lostInARow == 5) {
        Fail("five presses in a row did not reach the player (" + player.FocusNote() +
             "); the agent said:\n" + sonavista.Unread());
      }
      receiver.Release();
      // Presses come at any moment of a tick, not a whole number of ticks after the last one.
      Idle(std::chrono::milliseconds(3 * kTickMs) + std::chrono::microseconds(phase(random)), serve,
           nap);
    }
    return latencies;
  };
  auto pressButton = [&] { return receiver.Press(kProgramButton3); };
  // Two receivers: the virtual remote's own pace, slower than the tick as a receiver's idle
  // reports have to be (with one read per tick, a receiver as fast as the tick keeps every
  // report that a press adds waiting in the device for good), and one report per tick slot.
  auto pressesAndIdle = [&](const std::string& suffix) {
    measure(5, pressButton);  // the player is found, the pace settles
    PrintLatencies("agent" + suffix, measure(presses, pressButton), presses);
    const int timedReads = std::max(presses / 2, 1);
    receiver.TimeReads(true);
    std::vector<double> actions;
    measure(timedReads, pressButton, &actions);
    receiver.TimeReads(false);
    PrintLatencies("agent_action" + suffix, actions, timedReads);
    Idle(500ms, serve, nap);
    auto cpu = CpuTime(sonavista.pid());
    Idle(idleSpan, serve, nap);
    cpu = CpuTime(sonavista.pid()) - cpu;
    std::printf("idle_cpu_streaming%s_percent %.2f\n", suffix.c_str(),
                100 * Milliseconds(cpu) / (idleSeconds * 1000));
    std::printf("cpu_per_idle_tick%s_us %.1f\n", suffix.c_str(),
                Milliseconds(cpu) * 1000 / idleTicks);
    std::printf("syscalls_per_idle_tick%s %.1f\n", suffix.c_str(),
                SystemCalls(sonavista.pid(), idleSpan, serve, nap, installation.root) / idleTicks);
  };
  receiver.SetPeriod(kRemotePeriod);
  pressesAndIdle("");
  receiver.SetPeriod(std::chrono::milliseconds(kTickMs));
  pressesAndIdle("_tick_rate");
  std::printf("rss_mib %.1f\n", ResidentKiB(sonavista.pid()) / 1024.0);
  std::printf("plain_loop_cpu_per_tick_us %.1f\n", PlainLoopCpuPerTickUs(idleSpan));

  // The event loop while each read waits long: reports 150 ms apart, the read time-out 200 ms.
  receiver.SetPeriod(150ms);
  {
    LoopProbe probe(sonavista.pid(), serve);
    std::vector<double> pings;
    const auto end = Clock::now() + idleSpan;
    while (Clock::now() < end) {
      if (auto answered = probe.Ping(serve)) pings.push_back(Milliseconds(*answered));
      Idle(std::chrono::microseconds(1000 + std::rand() % 4000), serve, nap);
    }
    std::sort(pings.begin(), pings.end());
    const auto late = std::count_if(pings.begin(), pings.end(), [](double ms) { return ms > 5; });
    std::printf("loop_pings %zu\nloop_ping_p50_ms %.2f\nloop_ping_p99_ms %.2f\n", pings.size(),
                pings.empty() ? -1.0 : pings[pings.size() / 2],
                pings.empty() ? -1.0 : pings[std::min(pings.size() - 1, pings.size() * 99 / 100)]);
    std::printf("loop_blocked_percent %.1f\n",
                pings.empty()
                    ? -1.0
                    : 100.0 * static_cast<double>(late) / static_cast<double>(pings.size()));
  }
  receiver.SetPeriod(kRemotePeriod);

  receiver.Unplug();
  if (!sonavista.WaitForLine("receiver disconnected", [] {})) Fail("the agent did not let go");
  Idle(1s, [] {});  // past the icon's delay of 51 ticks: the icon has changed
  auto cpu = CpuTime(sonavista.pid());
  Idle(idleSpan, [] {});
  cpu = CpuTime(sonavista.pid()) - cpu;
  std::printf("idle_cpu_no_receiver_percent %.2f\n",
              100 * Milliseconds(cpu) / (idleSeconds * 1000));
  std::printf("syscalls_per_idle_tick_no_receiver %.1f\n",
              SystemCalls(
                  sonavista.pid(), idleSpan, [] {}, [] { return 1s; }, installation.root) /
                  idleTicks);

  // The peer: F9 bound to `xdotool key space` by xbindkeys.
  const fs::path rc = installation.root / "xbindkeysrc";
  std::ofstream(rc) << "\"xdotool key space\"\n  F9\n";
  Child xbindkeys({"xbindkeys", "-n", "-f", rc.string()}, false);
  bool ready = false;
  for (int i = 0; i < 50 && !ready; ++i) {
    player.Type(XK_F9);
    ready = player.NextSpace([] {}, [] { return 200ms; }, 200ms).has_value();
  }
  if (!ready) Fail("xbindkeys did not answer F9");
  Idle(200ms, [] {});
  PrintLatencies("xbindkeys_xdotool", measure(presses, [&] { return player.Type(XK_F9); }),
                 presses);

  agentAlive = nullptr;
  sonavista.Stop();  // one agent at a time
  PrintXRequestsPerPress((installation.root / "sonavista").string(), installation.root, receiver,
                         serve, [&](int count) { return measure(count, pressButton); },
                         std::min(presses, 50));
  return 0;
}
