#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ConfigPaths.h"
#include "FormGeometry.h"
#include "MessageLayout.h"
#include "Platform.h"

namespace sv {

inline constexpr std::string_view kMapFileMissing = "Error !!!  Control Map file Not Found     ";

// The message window (frmMessage): fixed border, no window menu, a label sized to its text and
// an Ok button.
class MessageView {
 public:
  virtual ~MessageView() = default;

  // The size, in pixels, of the label showing `text` in the window's font.
  virtual Size LabelSize(std::string_view text) = 0;
  // The width, in pixels, that the window's frame needs to show `title` in full beside its
  // buttons.
  virtual int TitleWidth(std::string_view title) = 0;
  // Shows the window so laid out, modally; returns when Ok has closed it.
  virtual void ShowModal(std::string_view title, std::string_view text,
                         const MessageLayout& layout) = 0;
};

// What the setup tool's windows share: the configuration files, the program files directory,
// the display scale factor, the warning box, the message window and the icons of programs.
class SetupServices {
 public:
  // `reportError` takes what standard error should say: why a file could not be read, and the
  // text of every warning box, which a user who started the setup tool from a terminal keeps.
  SetupServices(Platform& platform, MessageView& messages, ConfigPaths paths,
                std::function<void(std::string_view)> reportError);

  Platform& platform() { return platform_; }
  const ConfigPaths& paths() const { return paths_; }

  // OpenConfigFile for reading: the text of the file, or nothing when it does not exist. A file
  // that cannot be read counts as missing, and the reason is reported.
  std::optional<std::string> OpenConfigFile(const std::string& path) const;
  std::optional<std::string> OpenMapFile() const { return OpenConfigFile(paths_.mapFile); }
  std::optional<std::string> OpenDeviceFile() const { return OpenConfigFile(paths_.deviceFile); }
  bool FileExists(std::string_view path) const;

  // ProgramFilesDir: finds the program files directory, which then ends in the separator (or
  // is empty when the system has none).
  void LocateProgramFiles();
  const std::string& programFilesDir() const { return programFilesDir_; }

  // The screen's pixels per logical inch divided by 96.
  void ComputeDisplayScale();
  float displayScale() const { return displayScale_; }

  // The warning box, captioned with the application title; returns when it is closed. Its text
  // is reported as well.
  void ShowWarning(std::string_view text);
  // The message window laid out for the text, modally.
  void ShowMessage(std::string_view text);
  // DrawFileIcon: the icon of the program file at `path`, 32 logical pixels square drawn for
  // the screen's pixel ratio; nothing for an empty path, a path naming no file, or a file the
  // desktop has no icon for.
  std::optional<IconImage> DrawFileIcon(std::string_view path);

 private:
  Platform& platform_;
  MessageView& messages_;
  ConfigPaths paths_;
  std::function<void(std::string_view)> reportError_;
  std::string programFilesDir_;
  float displayScale_ = 1.0f;
};

}  // namespace sv
