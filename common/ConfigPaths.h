#pragma once

#include <string>

#include "Files.h"

namespace sv {

// The configuration directory beside the executables, and its three files.
struct ConfigPaths {
  std::string directory;
  std::string configIni;
  std::string deviceFile;
  std::string mapFile;

  static ConfigPaths In(const std::string& directory);
  static ConfigPaths BesideExecutable(const Files& files);
};

}  // namespace sv
