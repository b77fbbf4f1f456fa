/*
 * Gives each object its own temporary directory with copies of the three built programs and the
 * config directory from beside the running test, then lets a test write or read config files and
 * copy the test window in under any name; the destructor deletes the directory.
 */
#include "Installation.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace sv::e2e {

namespace fs = std::filesystem;

namespace {

fs::path BesideTheTest() {
  wchar_t module[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
  return fs::path(std::wstring(module, length)).parent_path();
}

}  // namespace

Installation::Installation() {
  // Counts objects made in this process, so with the process id each gets a distinct directory,
  // such as sv-e2e-1234-0 then sv-e2e-1234-1.
  static int count = 0;
  directory_ = fs::temp_directory_path() /
               ("sv-e2e-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(count++));
  // Clears anything left under that name, since copy_file below throws when its target exists.
  fs::remove_all(directory_);
  fs::create_directories(directory_ / "config");
  for (const char* program : {"sonavista.exe", "keyloom.exe", "sonavista-remote.exe"}) {
    fs::copy_file(BesideTheTest() / program, directory_ / program);
  }
  // The configuration the build puts beside the programs, for the files a test does not write.
  fs::copy(BesideTheTest() / "config", directory_ / "config");
}

Installation::~Installation() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(directory_, ignored);
}

void Installation::PutConfigFile(const std::string& name, const std::string& content) const {
  std::ofstream file(directory_ / "config" / name, std::ios::binary | std::ios::trunc);
  file << content;
  if (!file.flush()) throw std::runtime_error("cannot write " + name);
}

std::string Installation::ReadConfigFile(const std::string& name) const {
  std::ifstream file(directory_ / "config" / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string Installation::PutTestProgram(const std::string& name) const {
  const fs::path program = directory_ / (name + ".exe");
  // Overwriting lets a name be put twice.
  fs::copy_file(TestWindowProgram(), program, fs::copy_options::overwrite_existing);
  return program.string();
}

std::string Installation::Executable(const std::string& name) const {
  return (directory_ / (name + ".exe")).string();
}

std::string Installation::TestWindowProgram() {
  return (BesideTheTest() / "e2e_test_window.exe").string();
}

}  // namespace sv::e2e
