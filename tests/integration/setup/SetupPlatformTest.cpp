// The Linux services the setup tool adds: the icons of the desktop's application entries, and
// the single instance's forward requests over its local socket. Private XDG and runtime
// directories, offscreen Qt; no services needed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>

#include "DesktopEntries.h"
#include "LockFileInstance.h"
#include "QtDesktop.h"

namespace sv {
namespace {

namespace fs = std::filesystem;

// Set by main before Qt reads them: the user's and the system's XDG data directories.
fs::path userData;
fs::path systemData;

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

void WriteProgram(const fs::path& file) {
  Write(file, "#!/bin/sh\n");
  fs::permissions(file, fs::perms::owner_all);
}

std::string Entry(const std::string& exec, const std::string& icon, const std::string& more = "") {
  return "[Desktop Entry]\nName=Player\nType=Application\nExec=" + exec + "\n" +
         (icon.empty() ? "" : "Icon=" + icon + "\n") + more;
}

class DesktopEntriesTest : public ::testing::Test {
 protected:
  DesktopEntriesTest() {
    WriteProgram(Bin("player"));
    WriteProgram(Bin("other"));
    WriteProgram(Bin("plain"));
    fs::create_symlink(Bin("player"), Bin("player-link"));
  }
  ~DesktopEntriesTest() override {
    for (const fs::path& directory : {userData, systemData, Bin("")}) {
      for (const auto& entry : fs::directory_iterator(directory)) fs::remove_all(entry);
    }
  }

  fs::path Bin(const std::string& name) const {
    return fs::path(programs_.path().toStdString()) / name;
  }
  std::vector<std::string> Directories() const {
    return {(userData / "applications").string(), (systemData / "applications").string()};
  }

  QTemporaryDir programs_;
};

TEST(ExecProgram, TheFirstArgumentUnquoted) {
  struct Case {
    std::string exec;
    std::optional<std::string> program;
  };
  const Case cases[] = {
      {"vlc --started-from-file %U", "vlc"},
      {"/usr/bin/mpv --player-operation-mode=pseudo-gui -- %U", "/usr/bin/mpv"},
      {"\"/opt/My Player/run\" %f", "/opt/My Player/run"},
      {"\"/opt/say \\\"hi\\\"\"", "/opt/say \"hi\""},
      {"  rhythmbox", "rhythmbox"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"\"/opt/unterminated", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ExecProgram(c.exec), c.program) << c.exec;
}

TEST_F(DesktopEntriesTest, TheEntryWhoseExecNamesTheProgramGivesTheIcon) {
  Write(systemData / "applications/player.desktop",
        Entry(Bin("player").string() + " %U", "player-icon", "Icon[de]=spieler\n"));
  Write(systemData / "applications/vendor/other.desktop",
        Entry("\"" + Bin("other").string() + "\"", "/icons/other.png"));
  Write(systemData / "applications/link.desktop",
        "[Desktop Entry]\nType=Link\nURL=" + Bin("plain").string() + "\nIcon=link\n");
  EXPECT_EQ(ApplicationIconFor(Bin("player").string(), Directories()), "player-icon");
  // The same file by another name.
  EXPECT_EQ(ApplicationIconFor(Bin("player-link").string(), Directories()), "player-icon");
  EXPECT_EQ(ApplicationIconFor(Bin("other").string(), Directories()), "/icons/other.png");
  EXPECT_EQ(ApplicationIconFor(Bin("plain").string(), Directories()), std::nullopt);
  EXPECT_EQ(ApplicationIconFor(Bin("missing").string(), Directories()), std::nullopt);
}

TEST_F(DesktopEntriesTest, AnExecWithoutDirectoryIsLookedForOnThePath) {
  Write(systemData / "applications/other.desktop", Entry("other %F", "other-icon"));
  const std::string path = std::getenv("PATH");
  setenv("PATH", (programs_.path().toStdString() + ":" + path).c_str(), 1);
  EXPECT_EQ(ApplicationIconFor(Bin("other").string(), Directories()), "other-icon");
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(ApplicationIconFor(Bin("other").string(), Directories()), std::nullopt);
}

TEST_F(DesktopEntriesTest, TheUsersEntriesComeFirstAndHideTheSystemsOfTheSameId) {
  Write(systemData / "applications/player.desktop", Entry(Bin("player").string(), "system"));
  Write(userData / "applications/player.desktop", Entry(Bin("player").string(), "mine"));
  Write(systemData / "applications/other.desktop", Entry(Bin("other").string(), "other"));
  Write(userData / "applications/other.desktop",
        Entry(Bin("other").string(), "other", "Hidden=true\n"));
  // An entry without an icon leaves the search to the next one.
  Write(userData / "applications/a-plain.desktop", Entry(Bin("plain").string(), ""));
  Write(systemData / "applications/b-plain.desktop", Entry(Bin("plain").string(), "plain"));
  EXPECT_EQ(ApplicationIconFor(Bin("player").string(), Directories()), "mine");
  EXPECT_EQ(ApplicationIconFor(Bin("other").string(), Directories()), std::nullopt);
  EXPECT_EQ(ApplicationIconFor(Bin("plain").string(), Directories()), "plain");
}

TEST_F(DesktopEntriesTest, ApplicationDirectoriesFollowTheXdgVariables) {
  EXPECT_EQ(ApplicationDirectories(), Directories());
}

QImage Square(QColor colour, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

TEST_F(DesktopEntriesTest, TheDesktopDrawsTheIconFromAFileOrTheIconTheme) {
  const fs::path iconFile = systemData / "pictures/player.png";
  fs::create_directories(iconFile.parent_path());
  ASSERT_TRUE(Square(QColor(200, 10, 20), 48).save(QString::fromStdString(iconFile.string())));
  // The user's icons in the theme whose index the system installs, which also has a generic
  // executable's icon.
  Write(systemData / "icons/hicolor/index.theme",
        "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps,32x32/mimetypes\n\n"
        "[32x32/apps]\nSize=32\nContext=Applications\nType=Threshold\n\n"
        "[32x32/mimetypes]\nSize=32\nContext=MimeTypes\nType=Threshold\n");
  const fs::path themed = userData / "icons/hicolor/32x32/apps/sv-other.png";
  fs::create_directories(themed.parent_path());
  ASSERT_TRUE(Square(QColor(10, 200, 20), 32).save(QString::fromStdString(themed.string())));
  const fs::path generic =
      systemData / "icons/hicolor/32x32/mimetypes/application-x-executable.png";
  fs::create_directories(generic.parent_path());
  ASSERT_TRUE(Square(QColor(20, 40, 220), 32).save(QString::fromStdString(generic.string())));
  Write(systemData / "applications/player.desktop",
        Entry(Bin("player").string(), iconFile.string()));
  Write(systemData / "applications/other.desktop", Entry(Bin("other").string(), "sv-other"));
  Write(systemData / "applications/plain.desktop", Entry(Bin("plain").string(), "sv-nowhere"));
  WriteProgram(Bin("bare"));
  Write(Bin("notes.txt"), "not a program\n");

  QtDesktop desktop;
  auto player = desktop.ProgramIcon(Bin("player").string(), 32, 1.0);
  ASSERT_TRUE(player.has_value());
  EXPECT_EQ(player->width, 32);
  EXPECT_EQ(player->height, 32);
  ASSERT_EQ(player->argb.size(), 32u * 32u);
  EXPECT_EQ(player->argb[0], 0xFFC80A14u);
  auto other = desktop.ProgramIcon(Bin("other").string(), 32, 1.0);
  ASSERT_TRUE(other.has_value());
  EXPECT_EQ(other->argb[16 * 32 + 16], 0xFF0AC814u);
  // A program whose entry's icon is nowhere, and one without an entry, show the generic icon;
  // a file that is not a program shows none.
  for (const char* program : {"plain", "bare"}) {
    auto icon = desktop.ProgramIcon(Bin(program).string(), 32, 1.0);
    ASSERT_TRUE(icon.has_value()) << program;
    EXPECT_EQ(icon->argb[16 * 32 + 16], 0xFF1428DCu) << program;
  }
  EXPECT_EQ(desktop.ProgramIcon(Bin("notes.txt").string(), 32, 1.0), std::nullopt);
  EXPECT_EQ(desktop.ProgramIcon(Bin("missing").string(), 32, 1.0), std::nullopt);
}

TEST_F(DesktopEntriesTest, IconsAreDrawnWithTheScreensPixels) {
  const fs::path iconFile = systemData / "pictures/player.png";
  fs::create_directories(iconFile.parent_path());
  ASSERT_TRUE(Square(QColor(200, 10, 20), 64).save(QString::fromStdString(iconFile.string())));
  Write(systemData / "applications/player.desktop",
        Entry(Bin("player").string(), iconFile.string()));
  QtDesktop desktop;
  for (auto [ratio, pixels] : {std::pair{1.5, 48}, {2.0, 64}, {1.25, 40}}) {
    auto icon = desktop.ProgramIcon(Bin("player").string(), 32, ratio);
    ASSERT_TRUE(icon.has_value()) << ratio;
    EXPECT_EQ(icon->width, pixels) << ratio;
    EXPECT_EQ(icon->height, pixels) << ratio;
    EXPECT_EQ(icon->pixelRatio, ratio);
    ASSERT_EQ(icon->argb.size(), std::size_t(pixels * pixels)) << ratio;
    // Filled to its edges: drawn at that size, not a 32-pixel picture in the middle.
    EXPECT_EQ(icon->argb[0], 0xFFC80A14u) << ratio;
  }
}

TEST_F(DesktopEntriesTest, WithoutAGenericIconInTheThemeAProgramShowsTheToolkitsFileIcon) {
  WriteProgram(Bin("bare"));
  const QString theme = QIcon::themeName();
  const QString fallback = QIcon::fallbackThemeName();
  QIcon::setThemeName("sv-no-such-theme");
  QIcon::setFallbackThemeName("sv-no-such-theme");
  auto icon = QtDesktop().ProgramIcon(Bin("bare").string(), 32, 1.0);
  QIcon::setThemeName(theme);
  QIcon::setFallbackThemeName(fallback);
  ASSERT_TRUE(icon.has_value());
  EXPECT_TRUE(std::any_of(icon->argb.begin(), icon->argb.end(),
                          [](std::uint32_t pixel) { return (pixel >> 24) != 0; }));
}

TEST(LockFileInstanceForward, ALaterStartAsksTheHolderForward) {
  QTemporaryDir runtime;
  const QByteArray sessionRuntime = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  LockFileInstance holder;
  LockFileInstance later;
  EXPECT_FALSE(later.AskHolderForward("sv-test"));  // nobody holds it
  ASSERT_TRUE(holder.Claim("sv-test"));
  EXPECT_FALSE(later.Claim("sv-test"));
  // A socket left by a holder that died is replaced.
  Write(runtime.path().toStdString() + "/sv-test.socket", "stale");
  int forwardRequests = 0;
  holder.AnswerForwardRequests("sv-test", [&] { ++forwardRequests; });

  // The asker waits for the answer, which the holder gives from its event loop.
  auto asked = std::async(std::launch::async, [&] { return later.AskHolderForward("sv-test"); });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (asked.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
         std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(asked.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_TRUE(asked.get());
  EXPECT_EQ(forwardRequests, 1);
  qputenv("XDG_RUNTIME_DIR", sessionRuntime);
}

}  // namespace
}  // namespace sv

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Qt reads the XDG directories and the icon theme's paths once, when the application starts.
  QTemporaryDir data;
  sv::userData = (data.path() + "/user").toStdString();
  sv::systemData = (data.path() + "/system").toStdString();
  std::filesystem::create_directories(sv::userData);
  std::filesystem::create_directories(sv::systemData);
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString(sv::userData.string()));
  qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(sv::systemData.string()));
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);  // with widgets, whose style draws the fallback icons
  return RUN_ALL_TESTS();
}
