#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>

#include "AgentInstallation.h"
#include "ConfigFile.h"
#include "DesktopProbe.h"
#include "LineProcess.h"

// The end-to-end tests' base: a private installation with the bundled configuration, a runtime
// directory of the test's own (where the agent's single-instance lock lives), launchers of the
// two test players (their test clients log into Logs(), one log per process), the virtual remote
// serving Socket() and the agent run with --verbose on it. The sound server may be shared with
// the tests before: each starts at half volume, unmuted, so that either volume key changes it.
class AgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(install_.Executable("sonavista")));
    ASSERT_TRUE(desktop::SetSinkVolume(32768) && desktop::SetSinkMute(false))
        << "no sound server: run under scripts/with-test-services.sh";
    install_.PutBundledConfig();
    std::filesystem::create_directory(Logs());
    std::filesystem::create_directory(Runtime());
    std::filesystem::permissions(Runtime(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    WriteLauncher("player", "svplayer", "Test player");
    WriteLauncher("other", "svother", "Other player");
  }

  std::string Dir() const { return install_.Directory(); }
  std::string Logs() const { return Dir() + "/logs"; }
  std::string Runtime() const { return Dir() + "/runtime"; }
  std::string Socket() const { return Dir() + "/receiver"; }
  std::string ConfigPath(const std::string& name) const {
    return install_.ConfigDirectory() + "/" + name;
  }

  // device.txt giving application keys 1 and 2 to the test players, at this mouse speed.
  std::string DeviceText(int speed) const {
    return "Multi-Media Control Device Setup File\r\n\r\nCTRL MOUSE_MOVEMENT = " +
           std::to_string(speed) + "\r\n\r\nApp_Name = Test player\r\n" + Dir() +
           "/player\r\nApp_Name = Other player\r\n" + Dir() +
           "/other\r\nApp_Name = None\r\nNot Set\r\n\r\n- END -\r\n";
  }

  // config.ini with these values for lines 1 to 7 and their check value.
  static std::string ConfigIni(const std::array<std::int64_t, 7>& values) {
    std::string text;
    for (auto value : values) text += std::to_string(value) + "\r\n";
    return text + std::to_string(*sv::CheckValue(values)) + "\r\n";
  }

  // The agent starts programs without arguments: a script per program starts a test client
  // whose log is named after its process id, so that the logs count the processes.
  void WriteLauncher(const std::string& name, const std::string& windowClass,
                     const std::string& title) {
    const std::string path = Dir() + "/" + name;
    std::ofstream(path) << "#!/bin/sh\nexec '" << SV_TEST_CLIENT << "' " << windowClass << " '"
                        << title << "' '" << Logs() << "/" << name << ".$$.log'\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  // The logs of the test clients that a launcher started.
  std::vector<std::string> LogsOf(const std::string& name) const {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(Logs())) {
      if (entry.path().filename().string().rfind(name + ".", 0) == 0) {
        paths.push_back(entry.path());
      }
    }
    return paths;
  }

  bool StartRemote() { return install_.StartRemote(remote_, Socket()); }
  bool StartAgent(LineProcess& agent) { return install_.StartAgent(agent, Socket(), Runtime()); }

  // Sends a step to the virtual remote. Each step begins with a no-button report, so that its
  // first button is a new press even when the step before ended with the same button.
  void Press(const std::string& script) { remote_.Write("raw 00\n" + script + "\n"); }

  AgentInstallation install_;
  LineProcess remote_;
  LineProcess agent_;
};

// The fault suites' installation: the test players' map and a device.txt that gives them
// application keys 1 and 2; the receiver is each suite's own.
class FaultTest : public AgentTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(AgentTest::SetUp());
    install_.PutConfigFile("mapping.txt", kTestPlayersMapping);
    install_.PutConfigFile("device.txt", DeviceText(5));
  }

  void TearDown() override {
    agent_.Terminate();
    for (pid_t pid : ProcessesWith(Logs() + "/")) kill(pid, SIGTERM);
    WaitUntil([&] { return ProcessesWith(Logs() + "/").empty(); });
    if (HasFailure()) std::cerr << "agent said:\n" << agent_.Transcript();
  }
};
