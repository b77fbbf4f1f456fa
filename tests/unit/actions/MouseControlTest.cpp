/*
 * Checks how MouseControl turns mouse action codes into button presses and cursor moves on a
 * simulated input. MouseCode builds such a code from high to low: the flag bit, the horizontal
 * byte, the vertical byte and the button byte; each move byte carries a direction bit 0x80 and a
 * magnitude in its low seven bits. MouseAction takes the code, the previous code and the speed,
 * and handles the button byte before the move.
 */
#include <gtest/gtest.h>

#include "MouseControl.h"
#include "SimInput.h"

namespace sv {
namespace {

using enum MouseButtonEvent;
using Events = std::vector<MouseButtonEvent>;

constexpr std::uint32_t kMove = 0x04000000;

std::uint32_t MouseCode(std::uint8_t h, std::uint8_t v, std::uint8_t sub) {
  return kMove | std::uint32_t{h} << 16 | std::uint32_t{v} << 8 | sub;
}

class MouseControlTest : public ::testing::Test {
 protected:
  SimInput input;
  MouseControl mouse{input};
};

TEST_F(MouseControlTest, HeldLeftButtonIsPressedOnceAndReleasedByTheNextMoveReport) {
  // Repeating the same left-button code presses only once; a later report whose button byte is 0
  // releases the button.
  mouse.MouseAction(0x04000002, 0, 5);
  mouse.MouseAction(0x04000002, 0x04000002, 5);
  EXPECT_EQ(input.mouseButtons, (Events{LeftDown}));
  mouse.MouseAction(MouseCode(0x81, 0, 0), 0x04000002, 5);
  EXPECT_EQ(input.mouseButtons, (Events{LeftDown, LeftUp}));
  EXPECT_FALSE(mouse.LeftHeld());
}

TEST_F(MouseControlTest, ButtonPartFollowsTheLowByte) {
  struct Case {
    std::uint8_t sub;
    Events events;
  };
  // Button bytes 2 and 3 press the left button, 4 and 5 the right one, and other values press
  // nothing.
  const Case cases[] = {
      {1, {}},          {2, {LeftDown}}, {3, {LeftDown}}, {4, {RightDown}},
      {5, {RightDown}}, {6, {}},         {0xFF, {}},
  };
  for (const auto& c : cases) {
    SimInput fresh;
    MouseControl control{fresh};
    control.MouseAction(MouseCode(0, 0, c.sub), 0, 5);
    EXPECT_EQ(fresh.mouseButtons, c.events) << int(c.sub);
  }
}

TEST_F(MouseControlTest, LeftThenRightHoldsBothUntilReleasedLeftFirst) {
  mouse.MouseAction(0x04000002, 0, 5);
  mouse.MouseAction(0x04000004, 0x04000002, 5);
  EXPECT_TRUE(mouse.LeftHeld());
  EXPECT_TRUE(mouse.RightHeld());
  mouse.ReleaseMouseButtons();
  // Both held buttons go up, left first, on the first call; the second call finds nothing held.
  mouse.ReleaseMouseButtons();
  EXPECT_EQ(input.mouseButtons, (Events{LeftDown, RightDown, LeftUp, RightUp}));
}

TEST_F(MouseControlTest, ReleasesNothingThatWasNotPressed) {
  mouse.ReleaseMouseButtons();
  mouse.LeftButtonUp();
  mouse.RightButtonUp();
  mouse.MouseAction(MouseCode(0x85, 0x85, 0), 0, 5);
  EXPECT_TRUE(input.mouseButtons.empty());
}

TEST_F(MouseControlTest, MoveStepsBySignAndMagnitudeTimesSpeedFifths) {
  struct Case {
    std::uint8_t h, v;
    std::int32_t speed;
    Point moved;
  };
  // A move is round(magnitude * speed / 5), positive when the direction bit is set and negative
  // when it is clear, on both axes; for example 0x84 at speed 2 gives 4 * 2 / 5 = 1.6, rounded to
  // 2.
  const Case cases[] = {
      {0x83, 0x02, 5, {3, -2}},      // right and up
      {0x05, 0x85, 5, {-5, 5}},      // left and down
      {0x00, 0x80, 5, {0, 0}},       // both zero forms
      {0xFF, 0x7F, 5, {127, -127}},  // largest magnitude
      {0x83, 0x02, 10, {6, -4}},
      {0x82, 0x01, 1, {0, 0}},   // 0.4 and -0.2 round to 0
      {0x83, 0x03, 1, {1, -1}},  // 0.6 rounds to 1
      {0x84, 0x04, 2, {2, -2}},  // 1.6
      {0x85, 0x05, 0, {0, 0}},
      {0x85, 0x02, -5, {-5, 2}},  // a negative speed from device.txt turns the direction
  };
  for (const auto& c : cases) {
    SimInput fresh;
    MouseControl control{fresh};
    const Point start = fresh.cursor;
    control.MoveCursor(c.h, c.v, 0, c.speed);
    const Point expected{start.x + c.moved.x, start.y + c.moved.y};
    EXPECT_EQ(fresh.cursorSets, std::vector<Point>{expected})
        << std::hex << int(c.h) << " " << int(c.v) << " speed " << std::dec << c.speed;
  }
}

TEST_F(MouseControlTest, JumpsAwayFirstOnlyWhenThePreviousCodeWasNotZero) {
  input.cursor = {100, 200};
  // With a previous code of 0 the cursor is only set to the target; 0x82 at speed 1 rounds to no
  // move, so the target is the start point.
  mouse.MoveCursor(0x82, 0x00, 0, 1);
  EXPECT_EQ(input.cursorSets, (std::vector<Point>{{100, 200}}));

  input.cursorSets.clear();
  // With a non-zero previous code the cursor is first set 1000 pixels right of and below the
  // start, then to the target.
  mouse.MoveCursor(0x82, 0x00, 0x04820000, 1);
  EXPECT_EQ(input.cursorSets, (std::vector<Point>{{1100, 1200}, {100, 200}}));
}

TEST_F(MouseControlTest, CursorIsNotClamped) {
  input.cursor = {2, 1};
  // 0x0A has the direction bit clear, so both axes move by -10 at speed 5, taking {2, 1} to {-8,
  // -9}.
  mouse.MouseAction(MouseCode(0x0A, 0x0A, 0), 0, 5);
  EXPECT_EQ(input.cursor, (Point{-8, -9}));
}

TEST_F(MouseControlTest, ButtonOperationComesBeforeTheMovement) {
  input.cursor = {10, 10};
  // Button byte 3 presses left first, then 0x84 at speed 5 moves 4 on each axis.
  mouse.MouseAction(MouseCode(0x84, 0x84, 3), 0, 5);
  EXPECT_EQ(input.mouseButtons, (Events{LeftDown}));
  EXPECT_EQ(input.cursor, (Point{14, 14}));
}

}  // namespace
}  // namespace sv
