// Program starts through posix_spawn, checked from outside through /proc.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "PosixProcesses.h"
#include "Support.h"

namespace sv {
namespace {

using test::WaitUntil;

// Lists the entry names of /proc/PID/fd, one per open descriptor number; an unreadable directory,
// as for a process that is gone, gives an empty set.
std::set<std::string> OpenDescriptors(pid_t pid) {
  std::set<std::string> descriptors;
  const std::string path = "/proc/" + std::to_string(pid) + "/fd";
  if (DIR* dir = opendir(path.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") descriptors.insert(name);
    }
    closedir(dir);
  }
  return descriptors;
}

// A process keeps its /proc entry while it is a zombie, so this turns false only once it has been
// reaped.
bool Exists(pid_t pid) { return access(("/proc/" + std::to_string(pid)).c_str(), F_OK) == 0; }

// This process's children that have ended but were not waited for.
int ZombieChildren() {
  int zombies = 0;
  DIR* dir = opendir("/proc");
  while (dirent* entry = dir ? readdir(dir) : nullptr) {
    const std::string stat = test::ReadText("/proc/" + std::string(entry->d_name) + "/stat");
    // The command name in parentheses may itself hold spaces or ')', so the fields are read after
    // the last ')'; entries that are not processes read as empty text and are skipped.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    // The first two fields after the name are the state letter and the parent's id; 'Z' with this
    // process as parent is an unreaped child.
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
        parent == getpid() && state == 'Z') {
      ++zombies;
    }
  }
  if (dir) closedir(dir);
  return zombies;
}

class PosixProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/sv-processes-test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    pidFile_ = directory_ + "/pid";
    // Set in this process's environment, so started programs inherit it; StartedPid reads the
    // process id from this file.
    setenv("SV_TEST_PID_FILE", pidFile_.c_str(), 1);
  }
  void TearDown() override {
    for (pid_t pid : started_) kill(pid, SIGKILL);
    test::Run("rm -rf '" + directory_ + "'");
  }

  // Waits for the started idle child to tell its process id.
  pid_t StartedPid() {
    pid_t pid = 0;
    // atoi gives 0 for a missing or empty file, so polling goes on until a positive id is written;
    // past WaitUntil's limit pid stays 0, which the tests' ASSERT_GT catches.
    WaitUntil([&] { return (pid = std::atoi(test::ReadText(pidFile_).c_str())) > 0; });
    if (pid > 0) started_.push_back(pid);
    return pid;
  }

  PosixProcesses processes;
  std::string directory_;
  std::string pidFile_;
  std::vector<pid_t> started_;
};

TEST_F(PosixProcessesTest, StartsDetachedInItsOwnSessionWithOnlyTheStandardDescriptors) {
  // Descriptors that the starting process leaves open must not reach the program.
  const int leaked = open("/dev/null", O_RDONLY);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);

  ASSERT_TRUE(processes.Start(SV_IDLE_CHILD).ok());
  const pid_t pid = StartedPid();
  ASSERT_GT(pid, 0);
  // Only 0, 1 and 2 may be open: neither the /dev/null descriptor nor the pipe ends opened above
  // may be inherited.
  EXPECT_EQ(OpenDescriptors(pid), (std::set<std::string>{"0", "1", "2"}));
  // A session id equal to the pid means the program leads a new session, unlike the test's own.
  EXPECT_EQ(getsid(pid), pid);
  EXPECT_NE(getsid(pid), getsid(0));
  EXPECT_EQ(getpgid(pid), pid);

  close(leaked);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST_F(PosixProcessesTest, ThePathIsTheWholeProgramWithoutArgumentsOrShell) {
  // A shell would split this, or run the second command; cmdline shows what was run.
  const std::string path = directory_ + "/idle child --version; exit 3";
  // The symlink gives the idle child a name with spaces and a semicolon, so only a start that
  // passes the path unsplit and without a shell can run it.
  ASSERT_EQ(symlink(SV_IDLE_CHILD, path.c_str()), 0);
  ASSERT_TRUE(processes.Start(path).ok());
  const pid_t pid = StartedPid();
  ASSERT_GT(pid, 0);
  // cmdline holds the arguments, each ended by a NUL, so the path and one NUL means argv was just
  // the path.
  EXPECT_EQ(test::ReadText("/proc/" + std::to_string(pid) + "/cmdline"), path + '\0');
}

TEST_F(PosixProcessesTest, AProgramThatEndsLeavesNoZombie) {
  ASSERT_TRUE(processes.Start(SV_IDLE_CHILD).ok());
  const pid_t pid = StartedPid();
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  EXPECT_TRUE(WaitUntil([&] { return !Exists(pid); }));
  EXPECT_EQ(ZombieChildren(), 0);
}

TEST_F(PosixProcessesTest, AStartThatFailsSaysWhyAndLeavesNothingBehind) {
  const std::string text = directory_ + "/notes.txt";
  const std::string script = directory_ + "/not-a-program";
  test::Run("echo hello > '" + text + "' && echo hello > '" + script + "' && chmod +x '" + script +
            "'");
  struct Case {
    std::string path;
    std::string reason;
  };
  // An empty path and a missing file give ENOENT, a plain file and a directory EACCES, and an
  // executable text with no interpreter line ENOEXEC, each checked by its strerror text.
  const Case cases[] = {
      {directory_ + "/missing", "No such file or directory"},
      {"", "No such file or directory"},
      {text, "Permission denied"},
      {directory_, "Permission denied"},
      {script, "Exec format error"},
  };
  for (const auto& c : cases) {
    Result<void> started = processes.Start(c.path);
    ASSERT_FALSE(started.ok()) << c.path;
    EXPECT_NE(started.error().message.find(c.path), std::string::npos);
    EXPECT_NE(started.error().message.find(c.reason), std::string::npos) << started.error().message;
  }
  // No failed start may leave a child behind unreaped.
  EXPECT_EQ(ZombieChildren(), 0);
}

}  // namespace
}  // namespace sv
