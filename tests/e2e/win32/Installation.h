#pragma once

// A private installation for the end-to-end tests: the built programs and their config\ copied
// from beside the test into a temporary directory, as an installed system has them, with the
// test's own configuration files written over them and the test window copied in as the programs
// the agent starts.
#include <filesystem>
#include <string>

namespace sv::e2e {

class Installation {
 public:
  Installation();
  // Removes the directory; the programs started from it must have ended.
  ~Installation();
  Installation(const Installation&) = delete;
  Installation& operator=(const Installation&) = delete;

  // Writes config\NAME, the content as given, byte for byte.
  void PutConfigFile(const std::string& name, const std::string& content) const;
  std::string ReadConfigFile(const std::string& name) const;
  // Copies the test window in as NAME.exe: started without arguments, its window's class is
  // "svNAME" and its logs are NAME.PID.log in this directory.
  std::string PutTestProgram(const std::string& name) const;

  std::string Directory() const { return directory_.string(); }
  std::string Executable(const std::string& name) const;
  // The test window from beside the test, for windows the test opens itself.
  static std::string TestWindowProgram();

 private:
  std::filesystem::path directory_;
};

}  // namespace sv::e2e
