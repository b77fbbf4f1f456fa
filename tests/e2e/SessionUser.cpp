/*
 * Runs end-to-end test programs as the Wayland session's user, named by SV_SESSION_USER with home
 * SV_SESSION_HOME. AsSessionUser and RunnableBySessionUser return their input unchanged when those
 * variables are empty.
 */
#include "SessionUser.h"

#include <cstdlib>
#include <filesystem>

namespace {

// An unset variable reads as empty, so unset and empty are treated alike.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::vector<std::string> AsSessionUser(const std::vector<std::string>& command) {
  const std::string user = Env("SV_SESSION_USER");
  if (user.empty()) return command;
  // setpriv switches user and group ids; env then sets HOME before the command's own program and
  // arguments.
  std::vector<std::string> wrapped = {"/usr/bin/setpriv", "--reuid=" + user,
                                      "--regid=" + user,  "--init-groups",
                                      "/usr/bin/env",     "HOME=" + Env("SV_SESSION_HOME")};
  wrapped.insert(wrapped.end(), command.begin(), command.end());
  return wrapped;
}

std::string WaylandSocket() {
  const std::string display = Env("WAYLAND_DISPLAY");
  // An absolute path is kept; a bare name such as wayland-0 becomes XDG_RUNTIME_DIR/wayland-0.
  if (display.empty() || display.front() == '/') return display;
  return Env("XDG_RUNTIME_DIR") + "/" + display;
}

std::string RunnableBySessionUser(const std::string& program) {
  const std::string home = Env("SV_SESSION_HOME");
  if (Env("SV_SESSION_USER").empty() || home.empty()) return program;
  namespace fs = std::filesystem;
  const fs::path copy = fs::path(home) / fs::path(program).filename();
  // Overwriting refreshes a copy left by an earlier run.
  fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return copy.string();
}
