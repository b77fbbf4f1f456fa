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

// The fault suites' installation: the two test players' map, a device.txt that gives them
// application keys 1 and 2 (their launchers start test clients that log into Logs()), a runtime
// directory of the test's own, and the agent run from it with --verbose on the virtual receiver
// at Socket().
class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(install_.Executable("sonavista")));
    install_.PutBundledConfig();
    install_.PutConfigFile("mapping.txt", kTestPlayersMapping);
    install_.PutConfigFile("device.txt", DeviceText(5));
    std::filesystem::create_directory(Logs());
    std::filesystem::create_directory(Runtime());
    std::filesystem::permissions(Runtime(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    WriteLauncher("player", "svplayer", "Test player");
    WriteLauncher("other", "svother", "Other player");
  }

  void TearDown() override {
    agent_.Terminate();
    for (pid_t pid : ProcessesWith(Logs() + "/")) kill(pid, SIGTERM);
    WaitUntil([&] { return ProcessesWith(Logs() + "/").empty(); });
    if (HasFailure()) std::cerr << "agent said:\n" << agent_.Transcript();
  }

  std::string Dir() const { return install_.Directory(); }
  std::string Logs() const { return Dir() + "/logs"; }
  std::string Runtime() const { return Dir() + "/runtime"; }
  std::string Socket() const { return Dir() + "/receiver"; }
  std::string ConfigPath(const std::string& name) const {
    return install_.ConfigDirectory() + "/" + name;
  }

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

  void WriteLauncher(const std::string& name, const std::string& windowClass,
                     const std::string& title) {
    const std::string path = Dir() + "/" + name;
    std::ofstream(path) << "#!/bin/sh\nexec '" << SV_TEST_CLIENT << "' " << windowClass << " '"
                        << title << "' '" << Logs() << "/" << name << ".$$.log'\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }

  bool StartAgent(LineProcess& agent) { return install_.StartAgent(agent, Socket(), Runtime()); }

  static std::function<bool(const std::string&)> Is(const std::string& wanted) {
    return [wanted](const std::string& line) { return line == wanted; };
  }
  static std::function<bool(const std::string&)> StartsWith(const std::string& prefix) {
    return [prefix](const std::string& line) { return line.rfind(prefix, 0) == 0; };
  }

  AgentInstallation install_;
  LineProcess agent_;
};
