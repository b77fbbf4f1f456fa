// The configuration files when something goes wrong with them: replaced, truncated and deleted
// under the running agent, and saved by the setup tool where they cannot be written (a read-only
// file system, a full one). Run under scripts/with-test-services.sh.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "BuildVersion.h"
#include "FaultFixture.h"
#include "TestReceiver.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kMessageTitle[] = "Sonavista 100";
constexpr char kSetupWindowTitle[] = "Sonavista - Device Setup V" SV_VERSION;
constexpr char kSetupMessageTitle[] = "Sonavista - Device Setup";
constexpr std::uint8_t kProgramButton1 = 0x20;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The test players' map with the first player's window class changed.
std::string MappingWithClass(const std::string& windowClass) {
  std::string text = kTestPlayersMapping;
  text.replace(text.find("svplayer"), 8, windowClass);
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Clicks at a place of a window's client area.
void Click(unsigned long window, int x, int y) {
  RunProgram("xdotool", {"mousemove", "--window", std::to_string(window), std::to_string(x),
                         std::to_string(y), "click", "1"});
}

class FileFaultsE2E : public FaultTest {
 protected:
  void TearDown() override {
    FaultTest::TearDown();
    for (pid_t pid : ProcessesWith(Dir() + "/keyloom", true)) kill(pid, SIGTERM);
    WaitUntil([&] { return ProcessesWith(Dir() + "/keyloom", true).empty(); });
    if (mounted_) umount2(install_.ConfigDirectory().c_str(), MNT_DETACH);
  }

  // Replaces a configuration file in one step, as the setup tool saves it.
  void Replace(const std::string& name, const std::string& content) {
    install_.PutConfigFile(name + ".new", content);
    fs::rename(ConfigPath(name + ".new"), ConfigPath(name));
  }

  // Program button 1 of the current program (application key 1's): the agent's line, which names
  // the window class the map gives it. No button first, so that it is a new press.
  std::string ProgramButton1() {
    receiver_.Send(TestReceiver::KeyReport(0));
    receiver_.Send(TestReceiver::KeyReport(kProgramButton1));
    return agent_.NextStartingWith("program button 0 (0x02000000): ", 20s)
        .value_or("(no line in time)");
  }

  // A change that the agent reads silently shows from some tick on: the button's line until it
  // is `wanted` (at most a while).
  std::string ProgramButton1Until(const std::string& wanted) {
    std::string line;
    WaitUntil([&] { return (line = ProgramButton1()) == wanted; }, 10s);
    return line;
  }

  // Mounts a small file system over config/ with the files it held: a tmpfs, or an ext2 image on
  // a loop device where the kernel refuses one. Why neither could be mounted, else nothing.
  std::optional<std::string> MountConfigDirectory() {
    const std::string config = install_.ConfigDirectory();
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(config)) {
      files[entry.path().filename()] = ReadFile(entry.path());
    }
    if (mount("tmpfs", config.c_str(), "tmpfs", 0, "size=512k,mode=0755") != 0) {
      const std::string tmpfs = std::strerror(errno);
      const std::string image = Dir() + "/config.ext2";
      const ProcessOutput made = RunProgram("mkfs.ext2", {"-q", "-F", image, "512"});
      const ProcessOutput loop =
          made.exitCode == 0 ? RunProgram("mount", {"-o", "loop", image, config}) : made;
      if (loop.exitCode != 0) return "tmpfs: " + tmpfs + "; loop mount: " + loop.err;
    }
    mounted_ = true;
    for (const auto& [name, content] : files) install_.PutConfigFile(name, content);
    return std::nullopt;
  }

  // The agent's message box that is open now, closed with Return; false when none came.
  bool CloseMessageBox(const std::string& title, qint64 pid) {
    unsigned long box = 0;
    WaitUntil(
        [&] {
          auto boxes = desktop::WindowsTitled(title, pid);
          box = boxes.empty() ? 0 : boxes.front();
          return box != 0;
        },
        20s);
    if (box == 0) return false;
    desktop::TypeKey(box, "Return");
    return WaitUntil([&] {
      auto boxes = desktop::WindowsTitled(title, pid);
      return std::find(boxes.begin(), boxes.end(), box) == boxes.end();
    });
  }

  // Starts the setup tool and opens its map editor: the Device Setup window's and the editor's
  // ids, or 0 where one did not come.
  std::pair<unsigned long, unsigned long> StartSetupWithEditor(LineProcess& setup) {
    if (!setup.Start(install_.Executable("keyloom"), {}, {{"XDG_RUNTIME_DIR", Runtime()}})) {
      return {0, 0};
    }
    unsigned long window = 0;
    if (!WaitUntil([&] { return (window = desktop::VisibleWindowTitled(kSetupWindowTitle)) != 0; },
                   20s)) {
      return {0, 0};
    }
    auto editors = [&] { return desktop::WindowsTitled("Sonavista - Editor", setup.Pid()); };
    Click(window, 346 + 39, 402 + 12);  // OPEN
    if (!WaitUntil([&] { return editors().size() == 1; }, 20s)) return {window, 0};
    return {window, editors()[0]};
  }

  TestReceiver receiver_{Socket()};
  bool mounted_ = false;
};

TEST_F(FileFaultsE2E, FilesReplacedTruncatedAndDeletedWhileTheAgentTicks) {
  receiver_.Stream(50ms);
  ASSERT_TRUE(receiver_.Plug()) << std::strerror(errno);
  ASSERT_TRUE(StartAgent(agent_));
  ASSERT_TRUE(agent_.Next(Is("receiver connected: " + Socket()), 20s)) << agent_.Transcript();
  ASSERT_EQ(ProgramButton1(), "program button 0 (0x02000000): no window of class svplayer");

  const std::string mapping = MappingWithClass("svreplaced");
  struct Case {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> said;  // parts of the line that says why a file was refused
    const char* windowClass;        // the class program button 1 looks for afterwards
  };
  const Case cases[] = {
      // A file put in place whole is read on the next tick.
      {"mapping.txt replaced", [&] { Replace("mapping.txt", mapping); }, {}, "svreplaced"},
      // Cut inside the first player's section: that player keeps what it had.
      {"mapping.txt truncated inside a section",
       [&] { fs::resize_file(ConfigPath("mapping.txt"), mapping.find("App_File = svplayer")); },
       {"mapping.txt line ", "expected \"App_File = \" in the section of Test player"},
       "svreplaced"},
      // Gone: every tick looks for it again, the table keeps what it had, one line says why.
      {"mapping.txt deleted",
       [&] { fs::remove(ConfigPath("mapping.txt")); },
       {"sonavista: Invalid Map file: ", "mapping.txt: No such file or directory"},
       "svreplaced"},
      // A FIFO in its place is refused, never waited on: the ticks go on.
      {"mapping.txt replaced by a FIFO",
       [&] {
         fs::remove(ConfigPath("mapping.txt"));
         mkfifo(ConfigPath("mapping.txt").c_str(), 0644);
       },
       {"sonavista: Invalid Map file: ", "mapping.txt is not a regular file"},
       "svreplaced"},
      // A link to a file elsewhere: the file it names is read, and its changes are seen.
      {"mapping.txt made a link",
       [&] {
         fs::create_directory(Dir() + "/own");
         std::ofstream(Dir() + "/own/mapping.txt", std::ios::binary)
             << MappingWithClass("svlinked");
         fs::remove(ConfigPath("mapping.txt"));
         fs::create_symlink(Dir() + "/own/mapping.txt", ConfigPath("mapping.txt"));
       },
       {},
       "svlinked"},
      {"the file the link names replaced",
       [&] {
         std::ofstream(Dir() + "/own/mapping.new", std::ios::binary)
             << MappingWithClass("svthroughlink");
         fs::rename(Dir() + "/own/mapping.new", Dir() + "/own/mapping.txt");
       },
       {},
       "svthroughlink"},
      {"mapping.txt back",
       [&] { Replace("mapping.txt", MappingWithClass("svback")); },
       {},
       "svback"},
      // The players change places: application key 1 is the other player now.
      {"device.txt replaced",
       [&] {
         std::string device = DeviceText(5);
         device.replace(device.find("Test player"), 11, "Other player");
         device.replace(device.rfind("Other player"), 12, "Test player");
         Replace("device.txt", device);
       },
       {},
       "svother"},
      {"device.txt truncated to nothing",
       [&] { fs::resize_file(ConfigPath("device.txt"), 0); },
       {"sonavista: Invalid Device file: ",
        "device.txt line 1: expected \"Multi-Media Control Device Setup File\""},
       "svother"},
      {"device.txt deleted",
       [&] { fs::remove(ConfigPath("device.txt")); },
       {"sonavista: Invalid Device file: ", "device.txt: No such file or directory"},
       "svother"},
      {"device.txt back", [&] { Replace("device.txt", DeviceText(5)); }, {}, "svback"},
      // Read at start-up only.
      {"config.ini deleted", [&] { fs::remove(ConfigPath("config.ini")); }, {}, "svback"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    if (!c.said.empty()) {
      EXPECT_TRUE(agent_.Next(
          [&](const std::string& line) {
            return std::all_of(c.said.begin(), c.said.end(),
                               [&](const std::string& part) { return Contains(line, part); });
          },
          20s))
          << agent_.Transcript();
    }
    const std::string wanted =
        std::string("program button 0 (0x02000000): no window of class ") + c.windowClass;
    // A refusal's line comes from the reload, so the next press follows it.
    EXPECT_EQ(c.said.empty() ? ProgramButton1Until(wanted) : ProgramButton1(), wanted);
    ASSERT_TRUE(agent_.Running());
  }

  // A map whose header is gone is "not found": its message once per application key, and the
  // table keeps what it had.
  fs::resize_file(ConfigPath("mapping.txt"), 0);
  for (int box = 0; box < 3; ++box) {
    SCOPED_TRACE("message " + std::to_string(box + 1));
    EXPECT_TRUE(agent_.Next(Is("warning: Control Map file Not Found"), 20s));
    ASSERT_TRUE(CloseMessageBox(kMessageTitle, agent_.Pid()));
  }
  EXPECT_EQ(ProgramButton1(), "program button 0 (0x02000000): no window of class svback");
  EXPECT_TRUE(agent_.Running());
}

// Without its receiver the agent's ticks sleep until something changes: a hand edit made
// meanwhile (written in place, with LF line ends) is read, and the receiver plugged in after it
// is linked on the next tick.
TEST_F(FileFaultsE2E, WithoutItsReceiverTheAgentReadsAHandEditAndLinksTheReceiverWhenItComes) {
  receiver_.Stream(50ms);
  ASSERT_TRUE(StartAgent(agent_));
  ASSERT_TRUE(agent_.Next(StartsWith("receiver not found at " + Socket()), 20s))
      << agent_.Transcript();
  // Past the icon's delay nothing is left for a tick.
  const auto asleep = Is("ticks sleep until something changes");
  ASSERT_TRUE(agent_.Next(asleep, 20s)) << agent_.Transcript();

  std::string edited = MappingWithClass("svedited");
  std::erase(edited, '\r');
  std::ofstream(ConfigPath("mapping.txt"), std::ios::trunc) << edited;
  // The edit woke the ticks; the one that read it puts them to sleep again.
  ASSERT_TRUE(agent_.Next(asleep, 20s)) << agent_.Transcript();
  ASSERT_TRUE(receiver_.Plug()) << std::strerror(errno);
  ASSERT_TRUE(agent_.Next(Is("receiver connected: " + Socket()), 2s)) << agent_.Transcript();
  EXPECT_EQ(ProgramButton1(), "program button 0 (0x02000000): no window of class svedited");
}

// The setup tool saves device.txt (Ok) and mapping.txt (the map editor's Save) where they cannot
// be written. The files are changed on disk after the setup tool has read them, so that a save
// that went through would show; a failed one leaves them byte for byte, says why in a box (whose
// text the setup tool also prints on standard error), and leaves the window open.
TEST_F(FileFaultsE2E, SavesThatCannotBeWrittenKeepTheOldFilesAndSayWhy) {
  struct Case {
    const char* name;
    std::function<bool()> fault;  // applied to config/, a tmpfs of its own
    std::function<bool()> undo;
    const char* reason;
  };
  const std::string config = install_.ConfigDirectory();
  // Large pieces first, then single bytes for the blocks that a large file cannot take (on ext2
  // the last ones go to its indirect blocks).
  const std::string fillers[] = {ConfigPath("filler.large"), ConfigPath("filler.small")};
  const Case cases[] = {
      {"a read-only file system",
       [&] {
         return mount(nullptr, config.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
       },
       [&] { return mount(nullptr, config.c_str(), nullptr, MS_REMOUNT, nullptr) == 0; },
       "Read-only file system"},
      {"a full file system",
       [&] {
         for (std::size_t piece : {65536, 1}) {
           std::ofstream fill(fillers[piece == 1], std::ios::binary);
           const std::string bytes(piece, 'x');
           while (fill.write(bytes.data(), static_cast<std::streamsize>(piece)) && fill.flush()) {
           }
         }
         return true;
       },
       [&] { return fs::remove(fillers[0]) && fs::remove(fillers[1]); }, "No space left on device"},
  };
  if (auto refused = MountConfigDirectory()) {
    GTEST_SKIP() << "no small file system can be mounted for config/ (as root it can): "
                 << *refused;
  }
  install_.PutConfigFile("device.txt", DeviceText(5));

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineProcess setup;
    ASSERT_TRUE(setup.Start(install_.Executable("keyloom"), {}, {{"XDG_RUNTIME_DIR", Runtime()}}));
    unsigned long window = 0;
    ASSERT_TRUE(WaitUntil(
        [&] { return (window = desktop::VisibleWindowTitled(kSetupWindowTitle)) != 0; }, 20s))
        << setup.Transcript();
    auto editors = [&] { return desktop::WindowsTitled("Sonavista - Editor", setup.Pid()); };
    Click(window, 346 + 39, 402 + 12);  // OPEN
    ASSERT_TRUE(WaitUntil([&] { return editors().size() == 1; }, 20s)) << "no map editor";
    const unsigned long editor = editors()[0];

    std::string device = DeviceText(5);
    device.replace(device.find("= 5"), 3, "= 7");
    std::string mapping = kTestPlayersMapping;
    mapping.replace(mapping.find("00001150"), 8, "00001151");
    install_.PutConfigFile("device.txt", device);
    install_.PutConfigFile("mapping.txt", mapping);
    ASSERT_TRUE(c.fault()) << std::strerror(errno);

    struct Save {
      const char* file;
      std::function<void()> press;
      std::function<bool()> open;  // its window is still open
      const std::string& content;
      const char* says;
    };
    const Save saves[] = {
        {"mapping.txt", [&] { Click(editor, 296 + 31, 264 + 10); },
         [&] { return editors() == std::vector<unsigned long>{editor}; }, mapping,
         "could not be saved, and keeps its former content: "},
        {"device.txt", [&] { Click(window, 298 + 39, 486 + 12); },
         [&] { return desktop::VisibleWindowTitled(kSetupWindowTitle) == window; }, device,
         "Cannot save the device setup: "},
    };
    // The map editor is modal: its save comes first, then its Cancel, then the window's Ok.
    for (const Save& save : saves) {
      SCOPED_TRACE(save.file);
      save.press();
      unsigned long box = 0;
      ASSERT_TRUE(WaitUntil(
          [&] {
            auto boxes = desktop::WindowsTitled(kSetupMessageTitle, setup.Pid());
            box = boxes.empty() ? 0 : boxes.front();
            return box != 0;
          },
          20s))
          << "no message";
      const std::string text = setup.NextStartingWith("keyloom: ").value_or("(no text)");
      EXPECT_TRUE(Contains(text, save.says)) << text;
      EXPECT_TRUE(Contains(text, ConfigPath(save.file))) << text;
      EXPECT_TRUE(Contains(text, c.reason)) << text;
      desktop::TypeKey(box, "Return");
      EXPECT_TRUE(WaitUntil(
          [&] { return desktop::WindowsTitled(kSetupMessageTitle, setup.Pid()).empty(); }));
      EXPECT_EQ(ReadFile(ConfigPath(save.file)), save.content);
      EXPECT_TRUE(save.open()) << "the window closed";
      EXPECT_TRUE(setup.Running());
      if (editors().size() == 1) {
        Click(editor, 392 + 31, 264 + 10);  // Cancel
        EXPECT_TRUE(WaitUntil([&] { return editors().empty(); }));
      }
    }
    // Nothing but the files (and the test's own): no temporary left beside them.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(config)) {
      const std::string name = entry.path().filename();
      if (name != "lost+found" && name.rfind("filler.", 0) != 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"config.ini", "device.txt", "mapping.txt"}));

    ASSERT_TRUE(c.undo()) << std::strerror(errno);
    Click(window, 392 + 39, 486 + 12);  // Cancel
    EXPECT_TRUE(WaitUntil([&] { return !setup.Running(); }, 10s));
  }
}

// The saves keep the files the user has: a file made read-only is refused with the reason and
// keeps its content and mode; a file that is a link to another stays a link, and the file it
// names gets the new content.
TEST_F(FileFaultsE2E, SavesRefuseReadOnlyFilesAndWriteThroughLinks) {
  const std::string own = Dir() + "/own";
  fs::create_directory(own);
  std::string device = DeviceText(5);
  device.replace(device.find("= 5"), 3, "= 7");
  std::string mapping = kTestPlayersMapping;
  mapping.replace(mapping.find("00001150"), 8, "00001151");
  const std::string readOnlyReason =
      geteuid() == 0 ? ": the file is read-only (mode 0444)" : ": Permission denied";
  const std::string files[] = {"mapping.txt", "device.txt"};
  constexpr fs::perms kReadOnly =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;  // 0444

  {
    SCOPED_TRACE("read-only files");
    install_.PutConfigFile("mapping.txt", mapping);
    install_.PutConfigFile("device.txt", device);
    for (const auto& name : files)
      fs::permissions(ConfigPath(name), kReadOnly, fs::perm_options::replace);
    LineProcess setup;
    const auto [window, editor] = StartSetupWithEditor(setup);
    ASSERT_NE(editor, 0u) << setup.Transcript();
    struct Save {
      std::string file;
      std::function<void()> press;
      const char* says;
    };
    const Save saves[] = {
        {"mapping.txt", [&] { Click(editor, 296 + 31, 264 + 10); },
         "could not be saved, and keeps its former content: cannot write "},
        {"device.txt", [&] { Click(window, 298 + 39, 486 + 12); },
         "Cannot save the device setup: cannot write "},
    };
    for (const Save& save : saves) {
      SCOPED_TRACE(save.file);
      save.press();
      const std::string text =
          setup.Next([&](const std::string& line) { return Contains(line, save.says); }, 20s)
              .value_or("(no text)");
      EXPECT_TRUE(Contains(text, save.says)) << text;
      EXPECT_TRUE(Contains(text, ConfigPath(save.file) + readOnlyReason)) << text;
      ASSERT_TRUE(CloseMessageBox(kSetupMessageTitle, setup.Pid()));
      EXPECT_EQ(ReadFile(ConfigPath(save.file)), save.file == "device.txt" ? device : mapping);
      EXPECT_EQ(fs::status(ConfigPath(save.file)).permissions(), kReadOnly);
      EXPECT_TRUE(setup.Running());
      if (save.file == "mapping.txt") {
        EXPECT_EQ(desktop::WindowsTitled("Sonavista - Editor", setup.Pid()),
                  std::vector<unsigned long>{editor})
            << "the editor closed";
        Click(editor, 392 + 31, 264 + 10);  // Cancel
        EXPECT_TRUE(WaitUntil(
            [&] { return desktop::WindowsTitled("Sonavista - Editor", setup.Pid()).empty(); }));
      }
    }
    EXPECT_EQ(desktop::VisibleWindowTitled(kSetupWindowTitle), window) << "the window closed";
    Click(window, 392 + 39, 486 + 12);  // Cancel
    EXPECT_TRUE(WaitUntil([&] { return !setup.Running(); }, 10s));
  }
  {
    SCOPED_TRACE("links to the user's own files");
    for (const auto& name : files) {
      fs::remove(ConfigPath(name));
      std::ofstream(own + "/" + name, std::ios::binary)
          << (name == "device.txt" ? device : mapping);
      fs::create_symlink(own + "/" + name, ConfigPath(name));
    }
    LineProcess setup;
    const auto [window, editor] = StartSetupWithEditor(setup);
    ASSERT_NE(editor, 0u) << setup.Transcript();
    // Changed by hand meanwhile: each save writes what its window holds.
    for (const auto& name : files) std::ofstream(own + "/" + name, std::ios::binary) << "edited";
    Click(editor, 296 + 31, 264 + 10);  // Save
    EXPECT_TRUE(WaitUntil(
        [&] { return desktop::WindowsTitled("Sonavista - Editor", setup.Pid()).empty(); }, 20s))
        << setup.Transcript();
    Click(window, 298 + 39, 486 + 12);  // Ok
    EXPECT_TRUE(WaitUntil([&] { return !setup.Running(); }, 20s)) << setup.Transcript();
    EXPECT_EQ(setup.ExitCode(), 0);

    for (const auto& name : files) {
      SCOPED_TRACE(name);
      EXPECT_TRUE(fs::is_symlink(ConfigPath(name)));
      EXPECT_EQ(fs::read_symlink(ConfigPath(name)), own + "/" + name);
    }
    EXPECT_EQ(ReadFile(own + "/mapping.txt"), mapping);
    const std::string saved = ReadFile(own + "/device.txt");
    EXPECT_EQ(
        saved.rfind("Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = 7\r\n", 0),
        0u)
        << saved;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(own)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"device.txt", "mapping.txt"}))
        << "a temporary was left";
  }
}

}  // namespace
