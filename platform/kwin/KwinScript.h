#pragma once

#include <QDBusConnection>
#include <QThread>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Result.h"

namespace sv {

// The script's text, with @AGENT_SERVICE@, @AGENT_PATH@, @AGENT_INTERFACE@ and @FIRST_REVISION@
// to fill in.
extern const char kKwinScriptText[];

// A window as the script reports it.
struct KwinWindow {
  std::string id;  // KWin's id of the window, the same for its whole life
  std::string className;
  std::string title;
  bool minimised = false;
  bool transient = false;
  std::uint32_t x11Window = 0;  // the X window of an XWayland window; 0 for a Wayland one
  std::uint64_t activated = 0;  // the order of its last activation; 0: never
};

struct KwinWindows {
  std::uint64_t revision = 0;  // grows with every report of the script
  std::string active;          // id of the active window; empty when none is
  std::vector<KwinWindow> windows;
};

// Our script inside KWin, loaded over the session bus when made and unloaded when destroyed.
// The script calls a D-Bus object of ours: the calls are served on a thread of their own, so that
// the calling thread may wait for an answer. The script keeps one call waiting at that object,
// whose answer is the next command: an answer is sent well within the time KWin waits for it, or
// KWin would stop the script for good.
class KwinScript {
 public:
  // Loads and starts the script in the KWin of the session bus; an earlier copy, left by a run
  // that ended without unloading it, is unloaded first. Fails when KWin is not there or the
  // script does not start.
  static Result<std::unique_ptr<KwinScript>> Load();
  ~KwinScript();
  KwinScript(const KwinScript&) = delete;
  KwinScript& operator=(const KwinScript&) = delete;

  enum class Command { Report, Restore, Activate };

  // Sends the command (for a window, where it takes one) and waits for the state after it, at
  // most `limit`. Nothing when no answer came in time.
  std::optional<KwinWindows> Ask(Command command, const std::string& window,
                                 std::chrono::milliseconds limit);
  // Loads the script again: KWin stops a script for good when one of its calls fails (when
  // KWin itself was too busy to take an answer in time, or restarted).
  Result<void> Restart();
  // The latest state the script reported.
  KwinWindows Latest() const;
  // Waits until the script reports a state newer than `revision`, at most until `deadline`;
  // false when none came.
  bool WaitForReport(std::uint64_t revision, std::chrono::steady_clock::time_point deadline) const;

  struct Channel;

 private:
  KwinScript();
  Result<void> Start();
  Result<void> Run();

  std::shared_ptr<Channel> channel_;
  QDBusConnection bus_;
  QThread thread_;
  std::unique_ptr<class KwinScriptPort> port_;
  bool loaded_ = false;
};

}  // namespace sv
