/*
 * Implements the shared services over the Platform interfaces. It reads configuration files under
 * a size limit, finds the program files directory, works out the display scale, and shows
 * warnings, laid-out messages and program icons. Read failures and every warning go to the
 * reportError callback when one was given.
 */
#include "SetupServices.h"

#include "DeviceFile.h"
#include "MapFile.h"
#include "TextLines.h"
#include "WindowTitles.h"

namespace sv {

namespace {

constexpr int kIconSize = 32;
constexpr double kDesignDotsPerInch = 96;

}  // namespace

SetupServices::SetupServices(Platform& platform, MessageView& messages, ConfigPaths paths,
                             std::function<void(std::string_view)> reportError)
    : platform_(platform),
      messages_(messages),
      paths_(std::move(paths)),
      reportError_(std::move(reportError)) {}

std::optional<std::string> SetupServices::OpenConfigFile(const std::string& path) const {
  // A missing file is silent: nothing is reported for it.
  if (!FileExists(path)) return std::nullopt;
  // The map file gets its own size limit; every other path, the device file included, is read
  // under the device file's limit.
  const std::size_t sizeLimit = path == paths_.mapFile ? kMapFileSizeLimit : kDeviceFileSizeLimit;
  auto text = platform_.files->ReadAll(path, sizeLimit);
  if (!text) {
    if (reportError_) reportError_(text.error().message);
    return std::nullopt;
  }
  return std::move(*text);
}

bool SetupServices::FileExists(std::string_view path) const {
  return platform_.files->EntryExists(path);
}

void SetupServices::LocateProgramFiles() {
  programFilesDir_ = platform_.files->ProgramsDirectory();
  // A '/' is appended only when absent, so "/opt/progs" and "/opt/progs/" both end as
  // "/opt/progs/". An empty result stays empty rather than becoming "/".
  if (!programFilesDir_.empty() && programFilesDir_.back() != '/') programFilesDir_ += '/';
}

void SetupServices::ComputeDisplayScale() {
  // For example, a 144 dpi screen gives 1.5. Until this runs, the scale stays at its initial 1.
  displayScale_ = static_cast<float>(platform_.desktop->DotsPerInch() / kDesignDotsPerInch);
}

void SetupServices::ShowWarning(std::string_view text) {
  // The text is reported before the box opens, because the box blocks until it is closed.
  if (reportError_) reportError_(text);
  platform_.messages->ShowWarning(kSetupInstanceTitle, text);
}

void SetupServices::ShowMessage(std::string_view text) {
  // The layout uses displayScale_, so ComputeDisplayScale must have run for a scaled screen to get
  // a scaled layout.
  const MessageLayout layout =
      LayOutMessage(messages_.LabelSize(text), messages_.TitleWidth(kSetupInstanceTitle),
                    platform_.desktop->Screen(), displayScale_);
  messages_.ShowModal(kSetupInstanceTitle, text, layout);
}

std::optional<IconImage> SetupServices::DrawFileIcon(std::string_view path) {
  // Trim makes a path of only spaces count as empty before the file system is ever asked.
  if (Trim(path).empty() || !FileExists(path)) return std::nullopt;
  // Drawn for the screen's pixels, so that a scaled desktop shows it sharp.
  return platform_.desktop->ProgramIcon(path, kIconSize, platform_.desktop->PixelRatio());
}

}  // namespace sv
