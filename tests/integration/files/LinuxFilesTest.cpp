/*
 * Tests LinuxFiles against a real directory tree and, in most tests, checks that SimFiles gives
 * the same answers and the same error messages. Each test gets a fresh directory from mkdtemp that
 * holds config/device.txt and an empty config/spare, and the whole tree is removed when the test
 * ends. The tests cover existence checks with wildcards, write times, replacing writes through
 * links and under permission limits, size-limited reads of special entries, executable checks,
 * directory watches (polled, or fed by a Qt event loop), directory creation, and the config and
 * executable directories. Some tests need root, where they fork and become another user, and
 * others skip as root.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "../QtEvents.h"
#include "LinuxFiles.h"
#include "SimFiles.h"

namespace sv {
namespace {

namespace fs = std::filesystem;

// A fresh directory with a file "config/device.txt" and an empty directory "config/spare".
class LinuxFilesTest : public ::testing::Test {
 protected:
  LinuxFilesTest() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must sit in a writable buffer;
    // it returns that same buffer, which becomes root.
    std::string pattern = (fs::temp_directory_path() / "sv-files.XXXXXX").string();
    root = mkdtemp(pattern.data());
    fs::create_directories(root / "config" / "spare");
    std::ofstream(root / "config" / "device.txt") << "device";
  }
  // remove_all deletes links themselves, not what they name, so files made outside the tree
  // through links stay outside.
  ~LinuxFilesTest() override { fs::remove_all(root); }

  // Keeps the text it is given, so At("config/") keeps its trailing slash, which some cases depend
  // on.
  std::string At(const std::string& relative) const { return (root / relative).string(); }

  // Byte limit for ReadAll and CheckReadable; one case writes kLimit + 1 bytes to be refused.
  static constexpr std::size_t kLimit = 1000;
  fs::path root;
  // Built with default arguments; its watches do not wake an event loop and look at the directory
  // on each ask.
  LinuxFiles files;
};

TEST_F(LinuxFilesTest, AnEntryExistsAsTheDirectorySearchFindsIt) {
  struct Case {
    std::string path;
    bool exists;
  };
  // Wildcards * and ? match entry names, and a match on any entry counts. A trailing slash, even
  // on a directory, an empty path and a name that differs only in case all count as absent.
  const Case cases[] = {
      {At("config/device.txt"), true},
      {At("config"), true},
      {At("config/spare"), true},
      {At("config/*.txt"), true},
      {At("config/dev?ce.txt"), true},
      {At("config/*"), true},
      {At("config/*.ini"), false},
      {At("config/mapping.txt"), false},
      {At("config/"), false},
      {At("config/device.txt/"), false},
      {"", false},
      {At("config/Device.txt"), false},
  };
  // Only two entries are put, yet At("config") is expected to exist, so the simulation must count
  // a put entry's parent directories as present.
  SimFiles sim;
  sim.PutFile(At("config/device.txt"), "device");
  sim.PutDirectory(At("config/spare"));
  for (const auto& c : cases) {
    EXPECT_EQ(files.EntryExists(c.path), c.exists) << c.path;
    // The simulated file system answers the same.
    EXPECT_EQ(sim.EntryExists(c.path), c.exists) << "simulated: " << c.path;
  }
}

TEST_F(LinuxFilesTest, AWriteGivesANewLastWriteTime) {
  // Back-date the file: two writes within the file system's clock step share one time.
  const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  // Sets both access and modification time to the given value; flag 0 follows links.
  ASSERT_EQ(utimensat(AT_FDCWD, At("config/device.txt").c_str(), old, 0), 0);
  auto first = files.LastWriteTime(At("config/device.txt"));
  ASSERT_TRUE(first);
  ASSERT_TRUE(files.WriteReplacing(At("config/device.txt"), "again"));
  auto second = files.LastWriteTime(At("config/device.txt"));
  ASSERT_TRUE(second);
  // The write changed the time, so the two must differ.
  EXPECT_NE(*first, *second);
  // A missing file has no time.
  EXPECT_FALSE(files.LastWriteTime(At("config/mapping.txt")));
  // A wildcard that matches gives a time, as EntryExists accepts it.
  EXPECT_TRUE(files.LastWriteTime(At("config/*.txt")));
}

TEST_F(LinuxFilesTest, WriteReplacingKeepsTheOldFileWhenItFails) {
  // CR LF is written and read back byte for byte, with no line-ending translation.
  ASSERT_TRUE(files.WriteReplacing(At("config/device.txt"), "new\r\ncontent"));
  EXPECT_EQ(*files.ReadAll(At("config/device.txt"), kLimit), "new\r\ncontent");

  // The target is a directory: the rename fails, the directory stays, no temporary is left.
  auto failed = files.WriteReplacing(At("config/spare"), "x");
  ASSERT_FALSE(failed);
  // The message must name the target that could not be replaced.
  EXPECT_NE(failed.error().message.find("spare"), std::string::npos) << failed.error().message;
  EXPECT_TRUE(fs::is_directory(root / "config" / "spare"));
  // Only device.txt and spare; a leftover temporary would make three.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "config"), fs::directory_iterator()), 2);

  // Fails when the parent directory is missing.
  EXPECT_FALSE(files.WriteReplacing(At("missing/device.txt"), "x"));
}

TEST_F(LinuxFilesTest, WriteReplacingKeepsThePermissions) {
  // Owner-only mode, which a replacing write must carry over to the new file.
  chmod(At("config/device.txt").c_str(), 0600);
  ASSERT_TRUE(files.WriteReplacing(At("config/device.txt"), "x"));
  struct stat info {};
  ASSERT_EQ(stat(At("config/device.txt").c_str(), &info), 0);
  // Masking with 0777 drops the file type bits from st_mode.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A save through a symbolic link (or a chain of them, relative or absolute) changes the file that
// readers of the link see, and the links stay links.
TEST_F(LinuxFilesTest, WriteReplacingWritesThroughLinksToTheFileTheyName) {
  // Three links: a relative one (resolved from config/), an absolute one naming that link, and a
  // dangling one whose target real/new.txt does not exist yet.
  fs::create_directories(root / "real");
  std::ofstream(root / "real" / "mapping.txt") << "old";
  fs::create_symlink("../real/mapping.txt", root / "config" / "mapping.txt");
  fs::create_symlink(At("config/mapping.txt"), root / "config" / "chain.txt");
  fs::create_symlink(At("real/new.txt"), root / "config" / "dangling.txt");

  // Order matters: chain.txt is saved after mapping.txt, so real/mapping.txt ends with chain.txt's
  // content.
  for (const char* link : {"config/mapping.txt", "config/chain.txt", "config/dangling.txt"}) {
    SCOPED_TRACE(link);
    const std::string content = std::string("saved through ") + link;
    auto written = files.WriteReplacing(At(link), content);
    ASSERT_TRUE(written) << written.error().message;
    EXPECT_TRUE(fs::is_symlink(root / link));
    EXPECT_EQ(*files.ReadAll(At(link), kLimit), content);
  }
  // The chain reached real/mapping.txt through two links.
  EXPECT_EQ(*files.ReadAll(At("real/mapping.txt"), kLimit), "saved through config/chain.txt");
  // Saving through the dangling link created the file it names.
  EXPECT_EQ(*files.ReadAll(At("real/new.txt"), kLimit), "saved through config/dangling.txt");
  // real holds mapping.txt and new.txt only.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "real"), fs::directory_iterator()), 2)
      << "a temporary was left";

  // A link naming itself cannot be resolved, so the save must fail with the loop reason.
  fs::create_symlink(At("config/loop.txt"), root / "config" / "loop.txt");
  auto loop = files.WriteReplacing(At("config/loop.txt"), "x");
  ASSERT_FALSE(loop);
  EXPECT_NE(loop.error().message.find("Too many levels of symbolic links"), std::string::npos)
      << loop.error().message;
}

// A file made read-only is refused with the reason and keeps its content, also when a link
// names it and also for the administrator, whom the kernel would let write it.
TEST_F(LinuxFilesTest, WriteReplacingRefusesAReadOnlyFileAndKeepsIt) {
  // Relative link, resolved from config/.
  fs::create_symlink("device.txt", root / "config" / "link.txt");
  ASSERT_EQ(chmod(At("config/device.txt").c_str(), 0444), 0);
  // Root is not refused by the kernel, so LinuxFiles must refuse the 0444 file itself with its own
  // words; otherwise the system's Permission denied text is expected.
  const std::string reason =
      geteuid() == 0 ? "the file is read-only (mode 0444)" : "Permission denied";
  for (const char* path : {"config/device.txt", "config/link.txt"}) {
    SCOPED_TRACE(path);
    auto refused = files.WriteReplacing(At(path), "new");
    ASSERT_FALSE(refused);
    // The message names the file the link resolves to, not the link.
    EXPECT_EQ(refused.error().message, "cannot write " + At("config/device.txt") + ": " + reason);
    EXPECT_EQ(*files.ReadAll(At("config/device.txt"), kLimit), "device");
    EXPECT_TRUE(fs::is_symlink(root / "config" / "link.txt"));
  }
  // Writable again, a save through the link succeeds.
  ASSERT_EQ(chmod(At("config/device.txt").c_str(), 0644), 0);
  EXPECT_TRUE(files.WriteReplacing(At("config/link.txt"), "new"));
}

// As an ordinary user: a file of another user's is refused as the system says; a file of one's
// own in a directory one may not change is rewritten where it stands.
TEST_F(LinuxFilesTest, WriteReplacingAsAnOrdinaryUserFollowsWhatTheSystemAllows) {
  // setuid in the child and mount both need root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t kNobody = 65534;
  fs::create_directories(root / "theirs" / "system");
  std::ofstream(root / "theirs" / "system" / "mapping.txt") << "old map";
  // mkdtemp makes root 0700, which would keep the other user from reaching anything inside it.
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  // theirs belongs to the other user, but theirs/system stays root's, so that user may rewrite
  // mapping.txt yet may not create a temporary beside it.
  ASSERT_EQ(chown(At("theirs").c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chown(At("theirs/system/mapping.txt").c_str(), kNobody, kNobody), 0);
  fs::create_symlink(At("theirs/system/mapping.txt"), root / "theirs" / "mapping.txt");
  // A full file system, where a longer content cannot be written in place.
  fs::create_directories(root / "full");
  // Needs root and may be refused, for example in a container; the full-disk checks run only when
  // the mount worked.
  const bool fullMounted =
      mount("tmpfs", At("full").c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
  // Unmounted when the test ends, however it ends.
  struct Unmount {
    explicit Unmount(std::string mounted) : path(std::move(mounted)) {}
    Unmount(const Unmount&) = delete;
    Unmount& operator=(const Unmount&) = delete;
    // MNT_DETACH unmounts even if the mount is still busy.
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    std::string path;
  };
  // Holds the guard only when something was mounted.
  std::optional<Unmount> unmount;
  if (fullMounted) unmount.emplace(At("full"));
  if (fullMounted) {
    // The other user owns the file, but full/ is root's, so the save can only rewrite it in place.
    std::ofstream(root / "full" / "device.txt") << "old device";
    ASSERT_EQ(chown(At("full/device.txt").c_str(), kNobody, kNobody), 0);
    const int filler = open(At("full/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'x');
    // Bounded, so that a mount that is not there cannot fill the disk beneath.
    for (int blocks = 0; blocks < 64 && write(filler, block.data(), block.size()) ==
                                            static_cast<ssize_t>(block.size());
         ++blocks) {
    }
    close(filler);
    fs::create_symlink(At("full/device.txt"), root / "theirs" / "device.txt");
  }
  struct stat before {};
  // The inode is kept to show later that the file was rewritten in place, not replaced by a new
  // one.
  ASSERT_EQ(stat(At("theirs/system/mapping.txt").c_str(), &before), 0);

  // The checks run in a child that has become the user; its exit code says which one failed.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group must be changed first; once the user id is dropped, setgid is no longer allowed.
    if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(10);
    LinuxFiles asUser;
    // config/device.txt is root's and 0644, so the other user must be refused with the system's
    // reason.
    auto refused = asUser.WriteReplacing(At("config/device.txt"), "x");
    if (refused || refused.error().message !=
                       "cannot write " + At("config/device.txt") + ": Permission denied") {
      _exit(11);
    }
    // Goes through the link into theirs/system, where only an in-place rewrite is possible.
    if (!asUser.WriteReplacing(At("theirs/mapping.txt"), "new map")) _exit(12);
    if (fullMounted) {
      // 12288 bytes, longer than the 10 bytes of "old device", so the in-place write runs into the
      // full file system.
      auto full = asUser.WriteReplacing(At("theirs/device.txt"), std::string(3 * 4096, 'n'));
      if (full || !full.error().message.ends_with("No space left on device")) _exit(13);
    }
    // _exit skips the fixture's destructor, so the child does not remove the tree the parent still
    // checks.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A crash in the child would show as a signal, not an exit.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "10: no user change, 11: not refused, 12: not written, 13: no full disk";
  EXPECT_EQ(*files.ReadAll(At("config/device.txt"), kLimit), "device");
  EXPECT_EQ(*files.ReadAll(At("theirs/mapping.txt"), kLimit), "new map");
  struct stat after {};
  ASSERT_EQ(stat(At("theirs/system/mapping.txt").c_str(), &after), 0);
  // Same inode: the file was rewritten where it stands.
  EXPECT_EQ(after.st_ino, before.st_ino) << "replaced, not rewritten in place";
  EXPECT_TRUE(fs::is_symlink(root / "theirs" / "mapping.txt"));
  if (fullMounted) {
    // 1 << 16 is 65536 bytes, enough for anything the full file system can hold.
    auto kept = files.ReadAll(At("full/device.txt"), 1 << 16);
    ASSERT_TRUE(kept) << kept.error().message;
    // After the failed in-place write, the old content must have been put back.
    EXPECT_EQ(*kept, "old device") << "not put back";
  }
}

// Each kind of entry that cannot be read as a file, made for real and in the simulated file
// system: both refuse it with the same reason, and neither waits on a FIFO.
TEST_F(LinuxFilesTest, OnlyRegularFilesWithinTheLimitAreReadAsTheSimulationDoes) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::function<void(SimFiles& sim, const std::string& path)> simulate;
  };
  // Order matters: the oversized file is made last and stays for the read after the loop.
  const Case cases[] = {
      {"a FIFO", [](auto& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
       [](auto& sim, auto& path) { sim.PutSpecialFile(path); }},
      {"a link to /dev/zero", [](auto& path) { fs::create_symlink("/dev/zero", path); },
       [](auto& sim, auto& path) { sim.PutSpecialFile(path); }},
      {"a directory", [](auto& path) { fs::create_directory(path); },
       [](auto& sim, auto& path) { sim.PutDirectory(path); }},
      {"a link loop", [](auto& path) { fs::create_symlink(path, path); },
       [](auto& sim, auto& path) { sim.PutUnopenable(path, "Too many levels of symbolic links"); }},
      {"a dangling link", [&](auto& path) { fs::create_symlink(At("config/gone"), path); },
       [](auto& sim, auto& path) { sim.PutUnopenable(path, "No such file or directory"); }},
      {"larger than the limit",
       [](auto& path) { std::ofstream(path) << std::string(kLimit + 1, '\r'); },
       [](auto& sim, auto& path) { sim.PutFile(path, std::string(kLimit + 1, '\r')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = At("config/mapping.txt");
    // Removes the previous case's entry; for a link it removes the link, and for the empty
    // directory the directory.
    fs::remove(path);
    c.make(path);
    SimFiles sim;
    c.simulate(sim, path);
    // A loop and a dangling link still count as existing, so existence does not need the link to
    // resolve.
    EXPECT_TRUE(files.EntryExists(path));
    EXPECT_TRUE(sim.EntryExists(path));
    auto read = files.ReadAll(path, kLimit);
    auto simulated = sim.ReadAll(path, kLimit);
    ASSERT_FALSE(read);
    ASSERT_FALSE(simulated);
    EXPECT_EQ(read.error().message, simulated.error().message);
    auto readable = files.CheckReadable(path, kLimit);
    ASSERT_FALSE(readable);
    // CheckReadable refuses for the same reason as ReadAll.
    EXPECT_EQ(readable.error().message, read.error().message);
    EXPECT_FALSE(sim.CheckReadable(path, kLimit));
  }
  // The oversized file from the last case has kLimit + 1 bytes; a limit of exactly that accepts
  // it, so the limit is inclusive.
  auto atTheLimit = files.ReadAll(At("config/mapping.txt"), kLimit + 1);
  ASSERT_TRUE(atTheLimit) << atTheLimit.error().message;
  EXPECT_EQ(*atTheLimit, std::string(kLimit + 1, '\r'));
}

TEST_F(LinuxFilesTest, AMissingFileIsRefusedAsTheSimulationDoes) {
  auto missing = files.ReadAll(At("config/mapping.txt"), kLimit);
  ASSERT_FALSE(missing);
  // An empty simulation's wording for a missing file must match.
  EXPECT_EQ(missing.error().message,
            SimFiles().ReadAll(At("config/mapping.txt"), kLimit).error().message);
  EXPECT_TRUE(files.CheckReadable(At("config/device.txt"), kLimit));
}

TEST_F(LinuxFilesTest, AFileWithoutReadPermissionIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
  // Write-only for the owner.
  chmod(At("config/device.txt").c_str(), 0200);
  auto read = files.ReadAll(At("config/device.txt"), kLimit);
  ASSERT_FALSE(read);
  SimFiles sim;
  sim.PutUnopenable(At("config/device.txt"), "Permission denied");
  EXPECT_EQ(read.error().message, sim.ReadAll(At("config/device.txt"), kLimit).error().message);
}

// What --check notes for an application key's program, with the simulation's words.
TEST_F(LinuxFilesTest, OnlyAnExecutableRegularFileCanBeRunAsTheSimulationSays) {
  // Made at the top of the temporary tree, outside config/.
  std::ofstream(At("player")) << "#!/bin/sh\n";
  chmod(At("player").c_str(), 0755);
  EXPECT_TRUE(files.CheckExecutable(At("player")));
  EXPECT_TRUE(files.CheckExecutable("/bin/sh"));  // through a link, where /bin is one

  SimFiles sim;
  struct Case {
    std::string path;
    std::function<void()> make;
    std::function<void()> simulate;
  };
  // A file without execute bits, a directory, and a missing path; the simulation knows nothing of
  // the last one.
  const Case cases[] = {
      {At("config/device.txt"), [&] { chmod(At("config/device.txt").c_str(), 0644); },
       [&] { sim.PutNotExecutable(At("config/device.txt"), ""); }},
      {At("config/spare"), [] {}, [&] { sim.PutDirectory(At("config/spare")); }},
      {At("config/gone"), [] {}, [] {}},
  };
  for (const auto& c : cases) {
    // sim keeps the entries of earlier cases, which do not overlap with later ones.
    c.make();
    c.simulate();
    auto runnable = files.CheckExecutable(c.path);
    ASSERT_FALSE(runnable) << c.path;
    EXPECT_EQ(runnable.error().message, sim.CheckExecutable(c.path).error().message);
  }
}

TEST_F(LinuxFilesTest, TheDirectoryWatchSeesEveryKindOfSaveOnceAndNotReads) {
  auto watch = files.WatchDirectory(At("config"));
  // A fresh watch reports nothing until something changes.
  EXPECT_FALSE(watch->ChangedSinceLastAsked());
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // Order matters: mapping.txt is created before it is removed, and a change of mode alone must
  // also count.
  const Case cases[] = {
      {"written in place", [&] { std::ofstream(At("config/device.txt"), std::ios::app) << "x"; }},
      {"replaced", [&] { ASSERT_TRUE(files.WriteReplacing(At("config/device.txt"), "new")); }},
      {"created", [&] { std::ofstream(At("config/mapping.txt")) << "map"; }},
      {"removed", [&] { fs::remove(At("config/mapping.txt")); }},
      {"made read-only", [&] { fs::permissions(At("config/device.txt"), fs::perms::owner_read); }},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_TRUE(watch->ChangedSinceLastAsked()) << c.what;
    // Each change is reported once; asking again without a new change says no.
    EXPECT_FALSE(watch->ChangedSinceLastAsked()) << c.what << ", asked again";
  }
  // Reading still works for the owner after the mode change to owner_read.
  ASSERT_TRUE(files.ReadAll(At("config/device.txt"), kLimit));
  EXPECT_FALSE(watch->ChangedSinceLastAsked()) << "a read counted as a change";
}

// The agent reads a file that is a link to another directory: a save through the link, or an
// edit of the file it names, changes that directory, not the watched one.
TEST_F(LinuxFilesTest, TheDirectoryWatchSeesChangesOfTheFilesItsLinksName) {
  fs::create_directories(root / "own");
  std::ofstream(root / "own" / "mapping.txt") << "map";
  // An absolute link into own/, and one that names a missing file.
  fs::create_symlink(At("own/mapping.txt"), root / "config" / "mapping.txt");
  fs::create_symlink(At("own/gone.txt"), root / "config" / "dangling.txt");
  auto watch = files.WatchDirectory(At("config"));
  EXPECT_FALSE(watch->ChangedSinceLastAsked());

  // The save changes own/, yet the watch on config must report it.
  ASSERT_TRUE(files.WriteReplacing(At("config/mapping.txt"), "saved"));
  EXPECT_TRUE(watch->ChangedSinceLastAsked()) << "saved through the link";
  EXPECT_FALSE(watch->ChangedSinceLastAsked());
  // A direct edit in own/, without touching config.
  std::ofstream(At("own/mapping.txt"), std::ios::app) << "edited";
  EXPECT_TRUE(watch->ChangedSinceLastAsked()) << "edited where it lies";

  // A link made while the watch runs is followed from the change that made it on.
  fs::create_directories(root / "later");
  std::ofstream(root / "later" / "device.txt") << "device";
  // device.txt is replaced by a link made after the watch started.
  fs::remove(root / "config" / "device.txt");
  fs::create_symlink(At("later/device.txt"), root / "config" / "device.txt");
  EXPECT_TRUE(watch->ChangedSinceLastAsked()) << "the link made";
  std::ofstream(At("later/device.txt"), std::ios::app) << "edited";
  EXPECT_TRUE(watch->ChangedSinceLastAsked()) << "the file the new link names edited";
}

// The agent's watches: asking costs nothing until the event loop has seen a change come.
TEST_F(LinuxFilesTest, AWatchFedByTheEventLoopSeesAChangeOnceTheLoopHasRun) {
  test::TestApplication<QCoreApplication>("LinuxFilesTest");
  // This watch is fed by the Qt event loop instead of reading on each ask.
  LinuxFiles agentFiles(WatchNotice::kEventLoop);
  auto watch = agentFiles.WatchDirectory(At("config"));
  EXPECT_FALSE(watch->ChangedSinceLastAsked());
  // A fresh watch is armed, so a change will wake the loop.
  EXPECT_TRUE(watch->ChangesWakeTheLoop());
  EXPECT_FALSE(files.WatchDirectory(At("config"))->ChangesWakeTheLoop()) << "read on each ask";

  std::ofstream(At("config/mapping.txt")) << "map";
  // Asking does not look for changes itself; only the loop has seen nothing yet.
  EXPECT_FALSE(watch->ChangedSinceLastAsked()) << "seen before the loop ran";
  // Each call runs the loop for up to 50 ms, long enough for the change to arrive.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // Not read by the loop: a second look of the loop leaves it waiting for the ask.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // Once the loop has seen a change, the watch stops waking it until someone asks.
  EXPECT_FALSE(watch->ChangesWakeTheLoop()) << "a change waits for the ask";
  EXPECT_TRUE(watch->ChangedSinceLastAsked());
  // The ask armed it again.
  EXPECT_TRUE(watch->ChangesWakeTheLoop());
  EXPECT_FALSE(watch->ChangedSinceLastAsked()) << "asked again";

  // After an ask the loop watches again.
  ASSERT_TRUE(agentFiles.WriteReplacing(At("config/device.txt"), "new"));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(watch->ChangedSinceLastAsked()) << "the second change";
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_FALSE(watch->ChangedSinceLastAsked()) << "nothing changed since";
}

TEST_F(LinuxFilesTest, AWatchWithoutItsDirectorySaysChangedNowAndThen) {
  test::TestApplication<QCoreApplication>("LinuxFilesTest");
  // A watch on a missing directory has nothing to arm, so nothing wakes the loop.
  EXPECT_FALSE(
      LinuxFiles(WatchNotice::kEventLoop).WatchDirectory(At("missing"))->ChangesWakeTheLoop())
      << "no change of a missing directory wakes the loop";
  auto never = files.WatchDirectory(At("missing"));
  // Without its directory, the first ask reports a change.
  EXPECT_TRUE(never->ChangedSinceLastAsked());
  EXPECT_FALSE(never->ChangedSinceLastAsked());  // the next look is a second away

  auto lost = files.WatchDirectory(At("config/spare"));
  // An existing empty directory starts unchanged.
  EXPECT_FALSE(lost->ChangedSinceLastAsked());
  fs::remove(At("config/spare"));
  // Removing the watched directory counts as a change.
  EXPECT_TRUE(lost->ChangedSinceLastAsked());
}

TEST_F(LinuxFilesTest, ADirectoryIsWritableWhenFilesMayBeMadeInIt) {
  EXPECT_TRUE(files.DirectoryWritable(At("config")));
  // A regular file is not a writable directory.
  EXPECT_FALSE(files.DirectoryWritable(At("config/device.txt")));
  EXPECT_FALSE(files.DirectoryWritable(At("missing")));
  // Permission bits do not bind root.
  if (geteuid() != 0) {
    // Read and search only, with no write bit for the owner.
    fs::permissions(At("config/spare"), fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(files.DirectoryWritable(At("config/spare")));
  }
}

TEST_F(LinuxFilesTest, CreatingDirectoriesMakesTheMissingOnesAndSaysWhyItCannot) {
  ASSERT_TRUE(files.CreateDirectories(At("home/.config/sonavista")));
  EXPECT_TRUE(fs::is_directory(root / "home" / ".config" / "sonavista"));
  // Asking again for existing directories succeeds.
  EXPECT_TRUE(files.CreateDirectories(At("home/.config/sonavista")));
  EXPECT_TRUE(files.CreateDirectories(At("config")));

  SimFiles sim;
  sim.PutFile(At("config/device.txt"), "device");
  // A file where a directory must go, either as the target or as a parent, fails with the system's
  // Not a directory reason, as the simulation does.
  for (const std::string& path : {At("config/device.txt"), At("config/device.txt/sonavista")}) {
    auto made = files.CreateDirectories(path);
    ASSERT_FALSE(made) << path;
    EXPECT_EQ(made.error().message, "cannot make directory " + path + ": Not a directory");
    EXPECT_EQ(made.error().message, sim.CreateDirectories(path).error().message);
  }
}

TEST_F(LinuxFilesTest, TheUserConfigDirectoryFollowsTheBaseDirectoryRules) {
  struct Case {
    const char* configHome;  // nullptr: unset
    const char* home;
    std::string directory;
  };
  // XDG_CONFIG_HOME is used only when set, non-empty and absolute; otherwise HOME/.config, and an
  // empty result when HOME is unset or relative.
  const Case cases[] = {
      {"/srv/conf", "/home/ann", "/srv/conf"},
      {nullptr, "/home/ann", "/home/ann/.config"},
      {"", "/home/ann", "/home/ann/.config"},
      {"relative/conf", "/home/ann", "/home/ann/.config"},
      {nullptr, nullptr, ""},
      {nullptr, "relative", ""},
  };
  // A null value unsets the variable instead of setting it.
  auto set = [](const char* name, const char* value) {
    value ? setenv(name, value, 1) : unsetenv(name);
  };
  // Copied at once, because setenv may invalidate what getenv returned.
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  // The pointer is kept only to tell whether the variable was set; its text is in configHomeCopy.
  const char* savedConfigHome = std::getenv("XDG_CONFIG_HOME");
  const std::string configHomeCopy = savedConfigHome ? savedConfigHome : "";
  for (const auto& c : cases) {
    set("XDG_CONFIG_HOME", c.configHome);
    set("HOME", c.home);
    EXPECT_EQ(files.UserConfigDirectory(), c.directory)
        << (c.configHome ? c.configHome : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
  setenv("HOME", savedHome.c_str(), 1);
  set("XDG_CONFIG_HOME", savedConfigHome ? configHomeCopy.c_str() : nullptr);
}

TEST_F(LinuxFilesTest, TheExecutableDirectoryIsThisTestsOwn) {
  // The canonical path of /proc/self/exe resolves every link to the running test binary.
  EXPECT_EQ(files.ExecutableDirectory(), fs::canonical("/proc/self/exe").parent_path().string());
}

}  // namespace
}  // namespace sv
