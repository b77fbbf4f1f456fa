#include "ConfigPaths.h"

namespace sv {

ConfigPaths ConfigPaths::In(const std::string& directory) {
  return {directory, directory + "/config.ini", directory + "/device.txt",
          directory + "/mapping.txt"};
}

ConfigPaths ConfigPaths::BesideExecutable(const Files& files) {
  return In(files.ExecutableDirectory() + "/config");
}

}  // namespace sv
