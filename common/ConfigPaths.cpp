/*
 * Builds the configuration directory and its three file paths, and chooses between the installed
 * directory and the user's own copy. It also fills that copy from the installed files. ForUser and
 * CompleteUserCopy both compare against BesideExecutable, so a copy is only filled when the chosen
 * directory differs from the installed one.
 */
#include "ConfigPaths.h"

#include <array>

#include "ConfigFile.h"
#include "DeviceFile.h"
#include "MapFile.h"

namespace sv {

ConfigPaths ConfigPaths::In(const std::string& directory) {
  return {directory, directory + "/config.ini", directory + "/device.txt",
          directory + "/mapping.txt"};
}

ConfigPaths ConfigPaths::BesideExecutable(const Files& files) {
  return In(files.ExecutableDirectory() + "/config");
}

ConfigPaths ConfigPaths::ForUser(const Files& files) {
  ConfigPaths installed = BesideExecutable(files);
  const std::string userDirectory = files.UserConfigDirectory();
  // An empty user directory leaves no other place, so the installed paths are used even when they
  // cannot be written.
  if (files.DirectoryWritable(installed.directory) || userDirectory.empty()) return installed;
  return In(userDirectory + "/sonavista");
}

Result<void> CompleteUserCopy(Files& files, const ConfigPaths& paths) {
  const ConfigPaths installed = ConfigPaths::BesideExecutable(files);
  if (paths.directory == installed.directory) return {};
  if (auto made = files.CreateDirectories(paths.directory); !made) return made.error();
  struct Copy {
    const std::string& from;
    const std::string& to;
    std::size_t sizeLimit;
  };
  const std::array<Copy, 3> copies{{
      {installed.configIni, paths.configIni, kConfigIniSizeLimit},
      {installed.deviceFile, paths.deviceFile, kDeviceFileSizeLimit},
      {installed.mapFile, paths.mapFile, kMapFileSizeLimit},
  }};
  for (const Copy& copy : copies) {
    // A file already in the copy is never overwritten, and an installed file that is absent is
    // skipped rather than counted as a failure.
    if (files.EntryExists(copy.to) || !files.EntryExists(copy.from)) continue;
    auto content = files.ReadAll(copy.from, copy.sizeLimit);
    if (!content) return content.error();
    if (auto written = files.WriteReplacing(copy.to, *content); !written) return written.error();
  }
  return {};
}

}  // namespace sv
