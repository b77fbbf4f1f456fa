/*
 * Checks the Win32 desktop services on the live system: program icons scaled to a pixel ratio, the
 * screen size, the DPI and memory figures, and the media player backend, which lists no players
 * and refuses commands. The icon and screen tests skip without a display. The media test pumps the
 * message loop because its answers come through callbacks.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "MessageLoop.h"
#include "TestDesktop.h"
#include "Win32Desktop.h"
#include "Win32MediaPlayers.h"

namespace sv {
namespace {

namespace fs = std::filesystem;

// generic_u8string gives '/' separators, and its char8_t bytes are copied into a std::string
// unchanged.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

std::string TestsDirectory() {
  wchar_t module[MAX_PATH];
  GetModuleFileNameW(nullptr, module, MAX_PATH);
  return Utf8(fs::path(module).parent_path());
}

std::string SystemProgram(const wchar_t* name) {
  wchar_t directory[MAX_PATH];
  GetSystemDirectoryW(directory, MAX_PATH);
  return Utf8(fs::path(directory) / name);
}

// Counts the pixels whose top byte, the alpha of ARGB, is 0xFF.
int OpaquePixels(const IconImage& image) {
  return static_cast<int>(std::count_if(image.argb.begin(), image.argb.end(),
                                        [](std::uint32_t pixel) { return pixel >> 24 == 0xFF; }));
}

TEST(Win32DesktopTest, AProgramShowsItsOwnIconElseTheGenericOne) {
  if (!test::HasDesktop()) GTEST_SKIP() << "no desktop (run inside scripts/with-test-services.sh)";
  Win32Desktop desktop;
  // A program with an icon of its own, and one without (the tests' child program).
  const auto own = desktop.ProgramIcon(SystemProgram(L"notepad.exe"), 32, 1.5);
  const auto generic = desktop.ProgramIcon(TestsDirectory() + "/win32_started_child.exe", 32, 1.5);
  for (const auto* icon : {&own, &generic}) {
    ASSERT_TRUE(*icon);
    // A size of 32 at ratio 1.5 gives 32 × 1.5 = 48 pixels a side.
    EXPECT_EQ((*icon)->width, 48);
    EXPECT_EQ((*icon)->height, 48);
    EXPECT_EQ((*icon)->pixelRatio, 1.5);
    EXPECT_EQ((*icon)->argb.size(), 48u * 48u);
    // Drawn, with a transparent surrounding: neither empty nor a full square.
    EXPECT_GT(OpaquePixels(**icon), 48 * 48 / 10);
    EXPECT_LT(OpaquePixels(**icon), 48 * 48);
  }
  // The two icons must differ, so the generic one is not the same picture as notepad's own.
  EXPECT_NE(own->argb, generic->argb);

  const fs::path text = fs::temp_directory_path() / "sv-desktop-test.txt";
  std::ofstream(text) << "not a program";
  // A text file, a directory, a missing program and an empty path each give no icon.
  for (const std::string& path :
       {Utf8(text), TestsDirectory(), TestsDirectory() + "/missing.exe", std::string()}) {
    EXPECT_FALSE(desktop.ProgramIcon(path, 32, 1)) << path;
  }
  fs::remove(text);
}

TEST(Win32DesktopTest, TellsTheScreenAndTheMemory) {
  if (!test::HasDesktop()) GTEST_SKIP() << "no desktop (run inside scripts/with-test-services.sh)";
  Win32Desktop desktop;
  EXPECT_EQ(desktop.Screen().width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_GT(desktop.Screen().width, 0);
  EXPECT_GT(desktop.Screen().height, 0);
  // The ratio is the DPI over 96; for example 144 dots per inch gives 1.5.
  EXPECT_EQ(desktop.PixelRatio(), desktop.DotsPerInch() / 96);
  const MemoryStatus memory = desktop.Memory();
  EXPECT_GT(memory.totalPhysicalBytes, 0u);
  EXPECT_GE(memory.loadPercent, 0);
  EXPECT_LE(memory.loadPercent, 100);
}

TEST(Win32MediaPlayersTest, ThereAreNoneSoMediaKeysGoAsKeyStrokes) {
  Win32MediaPlayers players;
  std::optional<Result<std::vector<MediaPlayer>>> listed;
  players.ListPlayers([&](Result<std::vector<MediaPlayer>> got) { listed = std::move(got); });
  // The answer must come through the message loop, not from inside ListPlayers.
  EXPECT_FALSE(listed) << "answered within the call";
  std::optional<Result<void>> sent;
  players.Send("vlc", MediaCommand::PlayPause, [&](Result<void> got) { sent = std::move(got); });
  ASSERT_TRUE(test::RunLoopUntil([&] { return listed && sent; }));
  ASSERT_TRUE(*listed);
  EXPECT_TRUE((*listed)->empty());
  ASSERT_FALSE(*sent);
  EXPECT_EQ(sent->error().message, "no media player vlc: Windows has no bus of media players");
}

}  // namespace
}  // namespace sv
