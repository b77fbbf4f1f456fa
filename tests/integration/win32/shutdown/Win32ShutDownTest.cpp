// Asks Wine to shut down for real: it ends every windowed program of the prefix, so this runs
// last, on its own (scripts/test-windows.sh).

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>

#include "MessageLoop.h"
#include "Win32Power.h"

namespace sv {
namespace {

TEST(Win32ShutDownTest, TheSystemsAnswerComesFromTheLoop) {
  Win32Power power;
  ASSERT_TRUE(power.EnableShutdownPrivilege());
  std::optional<Result<void>> answer;
  power.RequestShutDown(ShutDownKind::PowerOff, [&](Result<void> got) { answer = std::move(got); });
  EXPECT_FALSE(answer) << "answered within the call";
  ASSERT_TRUE(test::RunLoopUntil([&] { return answer.has_value(); }));
  EXPECT_TRUE(*answer) << answer->error().message;
}

}  // namespace
}  // namespace sv
