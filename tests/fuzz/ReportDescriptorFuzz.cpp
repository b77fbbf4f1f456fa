// Report descriptors as a USB device hands them over: any bytes. What the parser accepts gives a
// bounded report length, and state saved around the whole descriptor changes nothing.
#include <vector>

#include "FuzzCheck.h"
#include "HidReportDescriptor.h"

namespace {

constexpr std::size_t kLongestReport = (std::size_t{1} << 37) + 1;
constexpr std::uint8_t kPush = 0xA4;
constexpr std::uint8_t kPop = 0xB4;
constexpr std::uint8_t kEndCollection = 0xC0;

bool operator==(const sv::InputReportLayout& a, const sv::InputReportLayout& b) {
  return a.inputReportLength == b.inputReportLength && a.numberedReports == b.numberedReports;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> descriptor(data, size);
  const auto layout = sv::ParseReportDescriptor(descriptor);
  if (!layout) return 0;
  SV_FUZZ_CHECK(layout->inputReportLength <= kLongestReport);

  std::vector<std::uint8_t> wrapped{kPush};
  wrapped.insert(wrapped.end(), descriptor.begin(), descriptor.end());
  wrapped.push_back(kPop);
  wrapped.push_back(kEndCollection);
  const auto same = sv::ParseReportDescriptor(wrapped);
  SV_FUZZ_CHECK(same && *same == *layout);
  return 0;
}
