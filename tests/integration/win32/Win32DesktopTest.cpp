#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "TrayResources.h"
#include "WideText.h"
#include "Win32Desktop.h"

namespace sv {
namespace {

namespace fs = std::filesystem;

fs::path OwnExecutable() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

std::string Utf8(const fs::path& path) { return Utf8FromWide(path.wstring()); }

// This test program carries the agent's pictures as its icons; the unit tests beside it none.
TEST(Win32DesktopTest, AProgramShowsItsOwnIconAnExecutableWithoutOneTheGenericOne) {
  Win32Desktop desktop;
  auto own = desktop.ProgramIcon(Utf8(OwnExecutable()), 32, 1);
  ASSERT_TRUE(own.has_value());
  EXPECT_EQ(own->width, 32);
  ASSERT_EQ(own->argb.size(), 32u * 32u);
  HICON program = static_cast<HICON>(LoadImageW(
      GetModuleHandleW(nullptr), MAKEINTRESOURCEW(SV_ICON_PROGRAM), IMAGE_ICON, 32, 32, 0));
  EXPECT_EQ(own, IconPixels(program, 32));
  // Transparent corners, an opaque middle: the picture, not a filled square.
  EXPECT_EQ(own->argb.front() >> 24, 0u);
  EXPECT_EQ(own->argb[16 * 32 + 16] >> 24, 0xFFu);

  auto generic = desktop.ProgramIcon(Utf8(OwnExecutable().parent_path() / "unit_tests.exe"), 32, 1);
  ASSERT_TRUE(generic.has_value());
  EXPECT_EQ(generic, IconPixels(LoadIconW(nullptr, IDI_APPLICATION), 32));
  EXPECT_NE(generic, own);
}

TEST(Win32DesktopTest, IconsAreDrawnAtTheScreensPixelRatioAndNothingForOtherPaths) {
  Win32Desktop desktop;
  auto scaled = desktop.ProgramIcon(Utf8(OwnExecutable()), 32, 1.5);
  ASSERT_TRUE(scaled.has_value());
  EXPECT_EQ(scaled->width, 48);
  EXPECT_EQ(scaled->pixelRatio, 1.5);

  const fs::path text = fs::temp_directory_path() / "sv-desktop-test.txt";
  std::ofstream(text) << "not a program";
  for (const fs::path& path :
       {text, text.parent_path() / "sv-no-such-program.exe", text.parent_path()}) {
    EXPECT_FALSE(desktop.ProgramIcon(Utf8(path), 32, 1).has_value()) << Utf8(path);
  }
  fs::remove(text);
}

}  // namespace
}  // namespace sv
