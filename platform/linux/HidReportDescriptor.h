#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace sv {

// What a report descriptor says about a device's input reports.
struct InputReportLayout {
  // Bytes of the longest input report with the report identifier byte, which is counted also
  // when the device numbers no reports; 0 when the device has no input report. Absurd
  // declarations read as 2^37 + 1 bytes at most, far above any real report.
  std::size_t inputReportLength = 0;
  // Whether reports carry an identifier byte (a Report ID item appears).
  bool numberedReports = false;
};

// Reads the items of a HID report descriptor; nothing when an item runs past the end or a Pop
// has no Push.
std::optional<InputReportLayout> ParseReportDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace sv
