/*
 * Tests Win32Files against real files in a fresh temporary directory per test: lookups with
 * wildcards, replacing writes that leave no temporary file, bounded reads, executable checks,
 * directory watches, writability probes, directory creation and the system directories. Paths are
 * handed over as UTF-8 with '/' through At. Failures are checked by the start of their message,
 * because the system's reason that follows varies. Several tests count the entries of config
 * afterwards to show nothing was left beside the files.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "Win32Files.h"

namespace sv {
namespace {

namespace fs = std::filesystem;

// A fresh directory with a file "config/device.txt" and an empty directory "config/spare".
class Win32FilesTest : public ::testing::Test {
 protected:
  // The process id and a per-process counter give each test its own root, so neither tests nor
  // runs see each other's files.
  Win32FilesTest() {
    static int count = 0;
    root = fs::temp_directory_path() /
           ("sv-files-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++));
    fs::create_directories(root / "config" / "spare");
    std::ofstream(root / "config" / "device.txt", std::ios::binary) << "device";
  }
  // The error_code overload never throws, so a file still held open cannot make the destructor
  // throw.
  ~Win32FilesTest() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  // The path as the programs write it: UTF-8 with '/'.
  std::string At(const std::string& relative) const {
    // Building from a u8string keeps non-ASCII UTF-8 names intact when they become wide paths.
    const fs::path path = root / std::u8string(relative.begin(), relative.end());
    return reinterpret_cast<const char*>(path.generic_u8string().c_str());
  }
  std::string Content(const std::string& relative) const {
    auto content = files.ReadAll(At(relative), kLimit);
    // A failure comes back as its message in parentheses, so a mismatch in EXPECT_EQ shows why the
    // read failed.
    return content ? *content : "(" + content.error().message + ")";
  }

  // Well above the size of any file these tests write.
  static constexpr std::size_t kLimit = 1000;
  fs::path root;
  Win32Files files;
};

TEST_F(Win32FilesTest, AnEntryExistsAsTheDirectorySearchFindsIt) {
  // Matching follows the directory search: case is ignored, '\' works as a separator and wildcards
  // match, while a trailing '/' and a wildcard in the empty spare directory find nothing.
  const std::pair<const char*, bool> cases[] = {
      {"config/device.txt", true}, {"config\\device.txt", true},  {"config/DEVICE.TXT", true},
      {"config/spare", true},      {"config/*.txt", true},        {"config/dev?ce.txt", true},
      {"config/*.ini", false},     {"config/missing.txt", false}, {"config/", false},
      {"config/spare/*", false},
  };
  for (const auto& [relative, exists] : cases) {
    EXPECT_EQ(files.EntryExists(At(relative)), exists) << relative;
  }
  EXPECT_FALSE(files.EntryExists(""));
  // With a wildcard, the time is that of the entry it matches.
  EXPECT_EQ(files.LastWriteTime(At("config/*.txt")), files.LastWriteTime(At("config/device.txt")));
  EXPECT_FALSE(files.LastWriteTime(At("config/missing.txt")));
}

TEST_F(Win32FilesTest, WriteReplacingWritesTheBytesUnderAnyNameAndLeavesNothingBeside) {
  // A byte-order mark, CRLF endings and UTF-8 text must come back byte for byte.
  const std::string content = "\xEF\xBB\xBFline 1\r\nz\xC3\xBC\r\n";
  ASSERT_TRUE(files.WriteReplacing(At("config/device.txt"), content));
  EXPECT_EQ(Content("config/device.txt"), content);
  ASSERT_TRUE(files.WriteReplacing(At("config/\xC3\xBC\xD0\xB6.txt"), "new"));
  EXPECT_TRUE(fs::exists(root / "config" / L"\u00FC\u0436.txt"));
  EXPECT_EQ(Content("config/\xC3\xBC\xD0\xB6.txt"), "new");
  // device.txt, spare and the new file make three entries, and no more may be there.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root / "config")) ++entries;
  EXPECT_EQ(entries, 3) << "a temporary file was left";
}

TEST_F(Win32FilesTest, WriteReplacingKeepsTheOldFileWhenItFails) {
  // A file held open without delete sharing cannot be replaced.
  HANDLE held = CreateFileW((root / "config" / "device.txt").c_str(), GENERIC_READ, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto written = files.WriteReplacing(At("config/device.txt"), "new");
  // Released before ASSERT_FALSE, which would return early and leave the file held.
  CloseHandle(held);
  ASSERT_FALSE(written);
  // rfind(prefix, 0) == 0 checks that the message starts with the prefix; the system's reason
  // follows it.
  EXPECT_EQ(written.error().message.rfind("cannot replace " + At("config/device.txt") + ": ", 0),
            0u)
      << written.error().message;
  // The old content survives the failed replacement.
  EXPECT_EQ(Content("config/device.txt"), "device");

  // The parent directory is missing, so not even the temporary file can be made.
  auto missing = files.WriteReplacing(At("gone/device.txt"), "new");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message.rfind("cannot create a file beside ", 0), 0u);

  // Only device.txt and spare may remain after both failures.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root / "config")) ++entries;
  EXPECT_EQ(entries, 2) << "a temporary file was left";
}

TEST_F(Win32FilesTest, OnlyRegularFilesWithinTheLimitAreRead) {
  EXPECT_EQ(Content("config/device.txt"), "device");
  ASSERT_TRUE(files.CheckReadable(At("config/device.txt"), kLimit));

  struct Case {
    std::string path;
    std::string message;
  };
  // NUL is a device rather than a file on disk, and it is refused just as the directory is.
  const Case cases[] = {
      {At("config/spare"), At("config/spare") + " is not a regular file"},
      {"NUL", "NUL is not a regular file"},
  };
  for (const Case& c : cases) {
    auto read = files.ReadAll(c.path, kLimit);
    ASSERT_FALSE(read) << c.path;
    EXPECT_EQ(read.error().message, c.message);
    EXPECT_FALSE(files.CheckReadable(c.path, kLimit)) << c.path;
  }

  // "device" has 6 bytes, one over the limit of 5.
  auto large = files.ReadAll(At("config/device.txt"), 5);
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().message, At("config/device.txt") + " is larger than 5 bytes");

  auto missing = files.ReadAll(At("config/missing.txt"), kLimit);
  ASSERT_FALSE(missing);
  const std::string prefix = "cannot open " + At("config/missing.txt") + ": ";
  EXPECT_EQ(missing.error().message.rfind(prefix, 0), 0u) << missing.error().message;
  EXPECT_GT(missing.error().message.size(), prefix.size()) << "the system's reason is missing";
}

TEST_F(Win32FilesTest, OnlyAProgramImageCanBeRun) {
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  // This test's own program is a program image and must pass.
  EXPECT_TRUE(files.CheckExecutable(
      reinterpret_cast<const char*>(fs::path(self).generic_u8string().c_str())));

  struct Case {
    std::string path;
    std::string message;
  };
  // A text file is a regular file but no program, so its message differs from the directory's.
  const Case cases[] = {
      {At("config/device.txt"), At("config/device.txt") + " is not executable"},
      {At("config/spare"), At("config/spare") + " is not a regular file"},
  };
  for (const Case& c : cases) {
    auto check = files.CheckExecutable(c.path);
    ASSERT_FALSE(check) << c.path;
    EXPECT_EQ(check.error().message, c.message);
  }
  auto missing = files.CheckExecutable(At("config/missing.exe"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message.rfind("cannot find " + At("config/missing.exe") + ": ", 0), 0u);
}

// Wine delivers change notifications through its server: each is waited for, up to a bound.
bool ChangeArrives(DirectoryWatch& watch) {
  // Polls every 10 ms for up to 10 seconds, asking the watch each time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!watch.ChangedSinceLastAsked()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST_F(Win32FilesTest, TheDirectoryWatchSeesEveryKindOfSave) {
  auto watch = files.WatchDirectory(At("config"));
  // Nothing has changed yet since the watch began.
  EXPECT_FALSE(watch->ChangedSinceLastAsked());
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"written in place",
       [&] { std::ofstream(root / "config" / "device.txt", std::ios::app) << "x"; }},
      {"replaced", [&] { ASSERT_TRUE(files.WriteReplacing(At("config/device.txt"), "new")); }},
      {"created", [&] { std::ofstream(root / "config" / "mapping.txt") << "map"; }},
      {"removed", [&] { fs::remove(root / "config" / "mapping.txt"); }},
  };
  // Each case waits for its own change to be seen before the next save is made, so one notice
  // cannot cover two changes.
  for (const Case& c : cases) {
    c.change();
    EXPECT_TRUE(ChangeArrives(*watch)) << c.what;
  }
}

TEST_F(Win32FilesTest, AWatchWithoutItsDirectorySaysChangedAtOnce) {
  auto watch = files.WatchDirectory(At("missing"));
  // With the directory missing, the first ask reports a change at once.
  EXPECT_TRUE(watch->ChangedSinceLastAsked());
  EXPECT_FALSE(watch->ChangedSinceLastAsked()) << "the look comes at most once a second";
}

TEST_F(Win32FilesTest, ADirectoryIsWritableWhenFilesMayBeMadeInIt) {
  // A missing directory and a plain file must both fail the probe.
  EXPECT_TRUE(files.DirectoryWritable(At("config")));
  EXPECT_FALSE(files.DirectoryWritable(At("missing")));
  EXPECT_FALSE(files.DirectoryWritable(At("config/device.txt")));
  // Two entries show that the probe file was removed.
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root / "config")) ++entries;
  EXPECT_EQ(entries, 2) << "the probe was left";
}

TEST_F(Win32FilesTest, CreatingDirectoriesMakesTheMissingOnesAndSaysWhyItCannot) {
  ASSERT_TRUE(files.CreateDirectories(At("a/b/c")));
  EXPECT_TRUE(fs::is_directory(root / "a" / "b" / "c"));
  // Directories that already exist also succeed.
  EXPECT_TRUE(files.CreateDirectories(At("a/b")));
  EXPECT_TRUE(files.CreateDirectories(At("config")));

  // A path naming a file, and one below it, both fail with the prefix followed by a reason.
  for (const char* relative : {"config/device.txt", "config/device.txt/below"}) {
    auto made = files.CreateDirectories(At(relative));
    ASSERT_FALSE(made) << relative;
    const std::string prefix = "cannot make directory " + At(relative) + ": ";
    EXPECT_EQ(made.error().message.rfind(prefix, 0), 0u) << made.error().message;
    EXPECT_GT(made.error().message.size(), prefix.size());
  }
}

TEST_F(Win32FilesTest, TheSystemDirectoriesComeWithForwardSlashes) {
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  // The program's own directory, in UTF-8 with '/'.
  EXPECT_EQ(files.ExecutableDirectory(),
            reinterpret_cast<const char*>(fs::path(self).parent_path().generic_u8string().c_str()));
  // This test's own file, as the agent names the setup tool's beside it.
  EXPECT_EQ(fs::path(self).filename(),
            fs::path(files.ExecutableFileName("win32_integration_tests")));
  // Each must be nonempty, contain only '/' separators and exist.
  for (const std::string& directory : {files.UserConfigDirectory(), files.ProgramsDirectory()}) {
    EXPECT_FALSE(directory.empty());
    EXPECT_EQ(directory.find('\\'), std::string::npos) << directory;
    EXPECT_TRUE(files.EntryExists(directory)) << directory;
  }
}

}  // namespace
}  // namespace sv
