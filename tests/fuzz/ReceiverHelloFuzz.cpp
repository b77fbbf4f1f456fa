// The virtual receiver's hello, the first packet of every connection: a packet is accepted only
// as a whole version 1 hello, and the hello the agent reads is the one that was sent.
#include <algorithm>

#include "FuzzCheck.h"
#include "VirtualReceiverProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> packet(data, size);
  if (const auto hello = sv::DecodeHello(packet)) {
    const auto again = sv::EncodeHello(*hello);
    SV_FUZZ_CHECK(std::equal(again.begin(), again.end(), packet.begin(), packet.end()));
  } else {
    SV_FUZZ_CHECK(size != sv::kVirtualReceiverHelloLength ||
                  !std::equal(packet.begin(), packet.begin() + 4, "SVR1"));
  }

  if (size < 8) return 0;
  const auto field = [&](std::size_t i) {
    return static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
  };
  const sv::VirtualReceiverHello sent{field(0), field(1), field(2), field(3)};
  const auto packetSent = sv::EncodeHello(sent);
  const auto read = sv::DecodeHello(packetSent);
  SV_FUZZ_CHECK(read && read->vendorId == sent.vendorId && read->productId == sent.productId &&
                read->releaseNumber == sent.releaseNumber &&
                read->reportLength == sent.reportLength);
  return 0;
}
