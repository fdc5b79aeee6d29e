/*
 * Drives the pointer functions without a window and checks the angles they accumulate. A fixture
 * owns the drag flag, both angles and the last position, and each call gets a fresh TDragState
 * over them. Presses carry no position, so a drag measures from the last move.
 */
#include <gtest/gtest.h>

#include "viewer/PointerControl.h"

using platform::TMouseButton;

namespace {

class Drag : public testing::Test {
protected:
    // Must refer to the fixture's fields: the temporary dies after each call, yet its changes have
    // to show here.
    TDragState State() { return {dragging, spin, tilt, lastX, lastY}; }
    void Down(TMouseButton button = TMouseButton::mbLeft) { PointerDown(State(), button); }
    void Move(std::int32_t x, std::int32_t y) { PointerMove(State(), x, y); }
    void Up() { PointerUp(State()); }

    std::int32_t dragging = 0;
    float spin = 0;
    float tilt = 0;
    std::int32_t lastX = 0;
    std::int32_t lastY = 0;
};

TEST_F(Drag, MovesWithoutADragOnlyRememberThePosition) {
    Move(100, 50);
    Move(-20, 700);
    EXPECT_EQ(spin, 0);
    EXPECT_EQ(tilt, 0);
    EXPECT_EQ(lastX, -20);
    EXPECT_EQ(lastY, 700);
}

TEST_F(Drag, RightTurnsTheSpinAndDownTheTiltOneDegreePerPixel) {
    Move(100, 100);
    Down();
    Move(110, 100);
    Move(-30, 130);  // outside the window: the same client coordinates go on
    Move(700, 95);
    // Spin sums 10 - 140 + 730 = 600, tilt 0 + 30 - 35 = -5.
    EXPECT_EQ(spin, 600);
    EXPECT_EQ(tilt, -5);
    Up();
    Move(0, 0);
    EXPECT_EQ(spin, 600);
    EXPECT_EQ(tilt, -5);
}

TEST_F(Drag, FirstMoveTurnsByTheDistanceFromThePositionSeenBeforeThePress) {
    Move(10, 20);
    Down();  // the press's own position is not used
    Move(15, 18);
    EXPECT_EQ(spin, 5);
    EXPECT_EQ(tilt, -2);
}

TEST_F(Drag, OnlyTheLeftButtonStartsADragAndAnyReleaseEndsIt) {
    for (TMouseButton other : {TMouseButton::mbRight, TMouseButton::mbMiddle}) {
        Down();
        Down(other);
        Move(lastX + 5, lastY);
        Up();  // the other button's: the left one is still held
        Move(lastX + 5, lastY);
        Down(other);
        Move(lastX + 5, lastY);
        EXPECT_EQ(dragging, 0);
    }
    // Only the first move of each pass turns the model: 2 passes of 5 pixels.
    EXPECT_EQ(spin, 10);
}

TEST_F(Drag, ADoubleClickDragsLikeASingleClick) {
    Down();
    Up();
    Down();
    Move(3, 4);
    EXPECT_EQ(spin, 3);
    EXPECT_EQ(tilt, 4);
}

TEST_F(Drag, AFullTurnIs360PixelsAndAnglesAreNeverReduced) {
    Down();
    for (int x = 1; x <= 360; ++x) Move(x, 0);
    EXPECT_EQ(spin, 360);
    Move(720, -360);
    EXPECT_EQ(spin, 720);
    EXPECT_EQ(tilt, -360);
}

TEST_F(Drag, TheFarthestPositionsApartDoNotOverflow) {
    Down();
    Move(INT32_MIN, INT32_MAX);
    Move(INT32_MAX, INT32_MIN);
    // The second step, 4294967295 pixels, exceeds 32 signed bits; as floats, -2147483648 +
    // 4294967296 gives 2147483648.
    EXPECT_EQ(spin, 2147483648.0f);
    EXPECT_EQ(tilt, -2147483648.0f);
}

}  // namespace
