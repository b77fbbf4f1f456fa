/*
 * Checks that the process service starts a program with that program's own directory as its
 * working directory and its quoted path as its command line, even with spaces in the path. It also
 * checks that a failure's message names the path and adds a reason. A copied helper child records
 * what it saw in a file beside itself, and the test reads that file back as UTF-16.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "MessageLoop.h"
#include "Win32Processes.h"

namespace sv {
namespace {

namespace fs = std::filesystem;

fs::path TestsDirectory() {
  wchar_t module[MAX_PATH];
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  return fs::path(module).parent_path();
}

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

class Win32ProcessesTest : public ::testing::Test {
 protected:
  Win32ProcessesTest() {
    // The process id keeps concurrent runs apart. The space in the name below checks that the path
    // is quoted when it is passed on.
    root = fs::temp_directory_path() / ("sv processes " + std::to_string(GetCurrentProcessId()));
    fs::create_directories(root / "with space");
  }
  ~Win32ProcessesTest() override {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  fs::path root;
  Win32Processes processes;
};

TEST_F(Win32ProcessesTest, StartsTheProgramAloneInItsOwnDirectory) {
  const fs::path program = root / "with space" / "started child.exe";
  // The helper is copied under a name with a space, so both its directory and its own path contain
  // one.
  fs::copy_file(TestsDirectory() / "win32_started_child.exe", program);
  ASSERT_TRUE(processes.Start(Utf8(program)));

  const fs::path report = root / "with space" / "started.txt";
  ASSERT_TRUE(test::RunLoopUntil([&] {
    std::error_code ignored;
    // The size is polled because the child writes asynchronously. A missing file sets the error
    // code, so a zero size is never taken from an error.
    return fs::file_size(report, ignored) > 0 && ignored.value() == 0;
  }));
  std::ifstream bytes(report, std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(bytes)), std::istreambuf_iterator<char>());
  // The child writes raw wchar_t bytes with no byte-order mark, so the bytes are reinterpreted
  // directly. The division drops an odd trailing byte.
  const std::wstring written(reinterpret_cast<const wchar_t*>(raw.data()),
                             raw.size() / sizeof(wchar_t));
  const std::wstring expected =
      (root / "with space").wstring() + L"\n\"" + program.wstring() + L"\"";
  EXPECT_EQ(written, expected);
}

TEST_F(Win32ProcessesTest, SaysWhyAProgramCannotStart) {
  const std::string missing = Utf8(root / "missing.exe");
  const std::string directory = Utf8(root / "with space");
  for (const std::string& path : {missing, directory}) {
    auto started = processes.Start(path);
    ASSERT_FALSE(started) << path;
    // rfind starting at position 0 returns 0 only when the message begins with the prefix. The
    // next check then requires some reason text after it.
    EXPECT_EQ(started.error().message.rfind("cannot start " + path + ": ", 0), 0u)
        << started.error().message;
    EXPECT_GT(started.error().message.size(), ("cannot start " + path + ": ").size());
  }
}

}  // namespace
}  // namespace sv
