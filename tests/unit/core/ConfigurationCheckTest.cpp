/*
 * These tests cover RunConfigurationCheck and the reasons AgentConfiguration gives. CheckBench
 * runs the check on AgentBench's installed directory, with both output streams captured. A refused
 * file makes the check return 1, printing a warning and its reason on err and nothing on out.
 * Problems that would not stop start-up only add notes on err, and the check still returns 0. A
 * final test checks that a running configuration tells each reason once per change.
 */
#include <sstream>

#include "AgentFixture.h"
#include "ConfigurationCheck.h"

namespace sv::testing {
namespace {

// The configuration directory of AgentBench, checked as `sonavista --check` does.
struct CheckBench : AgentBench {
  // Emptying both streams first makes each Check's output stand on its own.
  int Check() {
    out.str({});
    err.str({});
    return RunConfigurationCheck(sim.files, paths, out, err);
  }

  std::ostringstream out, err;
};

TEST(ConfigurationCheck, SaysWhyAFileWasRefused) {
  struct Case {
    const char* what;
    std::function<void(CheckBench&)> breakIt;
    std::string err;
  };
  const std::string dir = "/opt/sonavista/config/";
  // Each case breaks one file of a fresh bench. The warning line names the kind of file, and the
  // reason line names the path and the cause.
  const Case cases[] = {
      {"mapping.txt a FIFO", [](auto& f) { f.sim.files.PutSpecialFile(f.paths.mapFile); },
       "warning: Control Map file Not Found\nreason: " + dir +
           "mapping.txt is not a regular file\n"},
      {"mapping.txt a link loop",
       [](auto& f) {
         f.sim.files.PutUnopenable(f.paths.mapFile, "Too many levels of symbolic links");
       },
       "warning: Control Map file Not Found\nreason: cannot open " + dir +
           "mapping.txt: Too many levels of symbolic links\n"},
      {"config.ini too large",
       [](auto& f) {
         // Appending kConfigIniSizeLimit line ends pushes config.ini past its limit while its
         // first lines stay valid.
         f.sim.files.PutFile(f.paths.configIni,
                             ConfigLines{}.Text() + std::string(kConfigIniSizeLimit, '\n'));
       },
       "warning: Invalid Config file\nreason: " + dir +
           "config.ini is larger than 1048576 bytes\n"},
      {"device.txt a directory", [](auto& f) { f.sim.files.PutDirectory(f.paths.deviceFile); },
       "warning: Invalid Device file\nreason: " + dir + "device.txt is not a regular file\n"},
  };
  for (const auto& c : cases) {
    CheckBench f;
    c.breakIt(f);
    EXPECT_EQ(f.Check(), 1) << c.what;
    EXPECT_EQ(f.err.str(), c.err) << c.what;
    EXPECT_EQ(f.out.str(), "") << c.what;
  }
}

// A program that cannot be run, or a tick that never comes, does not stop start-up; the check
// says so and still succeeds.
TEST(ConfigurationCheck, NotesWhatWouldNotWorkWithoutFailing) {
  struct Case {
    const char* what;
    std::function<void(CheckBench&)> change;
    std::string err;
  };
  // These notes go to err, but the summary on out is still printed.
  const Case cases[] = {
      {"a program that is missing", [](auto& f) { f.sim.files.Remove("/usr/bin/player-b"); },
       "note: application key 2 (Player B) cannot start its program: cannot find "
       "/usr/bin/player-b: No such file or directory\n"},
      {"a program that may not be run",
       [](auto& f) { f.sim.files.PutNotExecutable("/usr/bin/player-a", ""); },
       "note: application key 1 (Player A) cannot start its program: /usr/bin/player-a is not "
       "executable\n"},
      {"a directory", [](auto& f) { f.sim.files.PutDirectory("/usr/bin/player-a"); },
       "note: application key 1 (Player A) cannot start its program: /usr/bin/player-a is not a "
       "regular file\n"},
      {"a tick interval of 0",
       [](auto& f) {
         ConfigLines lines;
         lines.tick = 0;
         f.sim.files.PutFile(f.paths.configIni, lines.Text());
       },
       "note: the tick interval (config.ini line 5) is 0 ms: the agent will never read the "
       "receiver\n"},
  };
  for (const auto& c : cases) {
    CheckBench f;
    c.change(f);
    EXPECT_EQ(f.Check(), 0) << c.what;
    EXPECT_EQ(f.err.str(), c.err) << c.what;
    EXPECT_NE(f.out.str(), "") << c.what;
  }
}

TEST(ConfigurationCheck, AcceptsFilesEditedWithLfLineEnds) {
  CheckBench f;
  for (const auto& path : {f.paths.configIni, f.paths.deviceFile, f.paths.mapFile}) {
    std::string text = *f.sim.files.Content(path);
    // After the erase, the LF sits at `at`, so searching again from `at` finds the next CRLF
    // without skipping any.
    for (auto at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
      text.erase(at, 1);
    }
    f.sim.files.PutFile(path, text);
  }
  EXPECT_EQ(f.Check(), 0) << f.err.str();
  EXPECT_EQ(f.err.str(), "");
  // The summary lists key 1 as Player B with its path and its map entry's name and class, so LF
  // files must have been fully read.
  EXPECT_NE(f.out.str().find("entry\t1\tPlayer B\t/usr/bin/player-b\t1\tPlayer B\tPlayerB"),
            std::string::npos)
      << f.out.str();
}

// A running agent rereads a missing file on every tick: its reason is told once, and again
// only when it changes or after the file was read.
TEST(AgentConfigurationReasons, AreToldOncePerChange) {
  AgentBench bench;
  std::vector<std::string> reasons;
  // The first callback is ignored; the second collects each message together with its reason.
  AgentConfiguration configuration(
      bench.sim.files, bench.paths, [](std::string_view) {},
      [&reasons](std::string_view message, std::string_view reason) {
        reasons.push_back(std::string(message) + ": " + std::string(reason));
      });
  ASSERT_TRUE(configuration.ReadInstallation());
  ASSERT_TRUE(configuration.LoadPrograms());
  const std::string device = *bench.sim.files.Content(bench.paths.deviceFile);

  // Three ticks on a missing file tell one reason. Turning it into a FIFO changes the reason,
  // which is told once more. Reading it back tells nothing. A FIFO again is told again, because
  // the file had been read in between.
  bench.sim.files.Remove(bench.paths.deviceFile);
  for (int tick = 0; tick < 3; ++tick) configuration.ReloadIfChanged();
  bench.sim.files.PutSpecialFile(bench.paths.deviceFile);
  for (int tick = 0; tick < 3; ++tick) configuration.ReloadIfChanged();
  bench.sim.files.PutFile(bench.paths.deviceFile, device);
  configuration.ReloadIfChanged();
  bench.sim.files.PutSpecialFile(bench.paths.deviceFile);
  configuration.ReloadIfChanged();
  // Start-up's message always has its reason beside it, also one a reload told.
  EXPECT_FALSE(configuration.LoadPrograms());

  const std::string path = bench.paths.deviceFile;
  EXPECT_EQ(reasons, (std::vector<std::string>{
                         "Invalid Device file: cannot open " + path + ": No such file or directory",
                         "Invalid Device file: " + path + " is not a regular file",
                         "Invalid Device file: " + path + " is not a regular file",
                         "Invalid Device file: " + path + " is not a regular file",
                     }));
}

}  // namespace
}  // namespace sv::testing
