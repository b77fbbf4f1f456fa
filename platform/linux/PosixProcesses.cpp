/*
 * Spawns a program outside the caller's session and signal state, then hands its pid to a detached
 * thread that waits for it to exit.
 */
#include "PosixProcesses.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace sv {

namespace {

// Retries waitpid when a signal interrupts it, so an interrupted wait does not leave the child
// unreaped.
void Reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Result<void> PosixProcesses::Start(const std::string& path) {
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);

  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // Closes every descriptor from 3 up in the child, so it inherits none of the parent's open files
  // or sockets.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  pid_t pid = 0;
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  // glibc reports a failed exec here, as the error of the call.
  const int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) return Error{"cannot start " + path + ": " + std::strerror(error)};

  std::thread(Reap, pid).detach();
  return {};
}

}  // namespace sv
