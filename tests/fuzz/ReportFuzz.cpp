// The receiver's reports as the tick classifies and decodes them: any length, any bytes.
#include <array>
#include <charconv>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "ReportDecoder.h"

namespace {

// Reports are read as at least four bytes, missing ones being 0.
std::vector<std::uint8_t> Padded(std::span<const std::uint8_t> report) {
  std::vector<std::uint8_t> padded(report.begin(), report.end());
  if (padded.size() < 4) padded.resize(4, 0);
  return padded;
}

void CheckClassification(std::span<const std::uint8_t> report, std::uint8_t allowance) {
  std::uint8_t left = allowance;
  const sv::ReportKind kind = sv::ClassifyReport(report, left);
  std::uint8_t paddedLeft = allowance;
  SV_FUZZ_CHECK(sv::ClassifyReport(Padded(report), paddedLeft) == kind && paddedLeft == left);
  // Only an AA report within the allowance uses one up; beyond it, it is nothing.
  SV_FUZZ_CHECK(left == allowance || (left + 1 == allowance && kind == sv::ReportKind::Repeat));
  if (kind == sv::ReportKind::Nothing) SV_FUZZ_CHECK(allowance == 0);
  if (report.size() < 4) SV_FUZZ_CHECK(kind == sv::ReportKind::Decode);
}

void CheckDecoding(std::span<const std::uint8_t> report) {
  const std::uint32_t code = sv::DecodeKeyReport(report);
  SV_FUZZ_CHECK(sv::DecodeKeyReport(Padded(report)) == code);
  // Bytes after the movement bytes never change the button.
  if (report.size() > 4) SV_FUZZ_CHECK(sv::DecodeKeyReport(report.first(4)) == code);
  const std::uint32_t group = code >> 24;
  SV_FUZZ_CHECK(group <= 5);
  SV_FUZZ_CHECK((group == 0) == (code == 0));
}

// The release number as shown reads back as the number: both bytes in hexadecimal.
void CheckReleaseNumber(std::uint16_t release) {
  const std::string text = sv::FormatReleaseNumber(release);
  const auto dot = text.find('.');
  SV_FUZZ_CHECK(dot != text.npos);
  unsigned high = 0, low = 0;
  const char* end = text.data() + text.size();
  SV_FUZZ_CHECK(std::from_chars(text.data(), text.data() + dot, high, 16).ptr == text.data() + dot);
  SV_FUZZ_CHECK(std::from_chars(text.data() + dot + 1, end, low, 16).ptr == end);
  SV_FUZZ_CHECK((high << 8 | low) == release);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> report(data + 1, size - 1);
  CheckClassification(report, data[0]);
  CheckClassification(report, 0);
  CheckDecoding(report);
  if (report.size() >= 2)
    CheckReleaseNumber(static_cast<std::uint16_t>(report[0] << 8 | report[1]));
  return 0;
}
