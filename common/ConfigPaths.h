#pragma once

#include <string>

#include "Files.h"
#include "Result.h"

namespace sv {

// The configuration directory and its three files.
struct ConfigPaths {
  std::string directory;
  std::string configIni;
  std::string deviceFile;
  std::string mapFile;

  static ConfigPaths In(const std::string& directory);
  // The installed configuration: config/ beside the executables (in an installation, a link to
  // the system configuration directory, /etc/sonavista).
  static ConfigPaths BesideExecutable(const Files& files);
  // The configuration both programs use for this user: config/ beside the executables when the
  // user may write there (a build tree, a copy of one's own); otherwise the user's own copy in
  // UserConfigDirectory()/sonavista, so that an installation owned by the administrator can be
  // set up by every user. Both programs choose alike, so they always share one set of files.
  static ConfigPaths ForUser(const Files& files);
};

// Completes the user's own copy that `paths` names: makes its directory and copies there each
// installed file that it lacks (so a file removed from the copy comes back as installed). Does
// nothing when `paths` is the installed config/ itself. Fails with the reason, the copy as far
// as it got.
Result<void> CompleteUserCopy(Files& files, const ConfigPaths& paths);

}  // namespace sv
