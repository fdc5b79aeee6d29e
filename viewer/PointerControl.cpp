#include "viewer/PointerControl.h"

namespace {

// The angle plus a whole number of pixels, exact for any two positions
// before the one rounding to a 32-bit float.
float Turned(float angle, std::int32_t to, std::int32_t from) {
    return static_cast<float>(angle + (static_cast<double>(to) - from));
}

}  // namespace

void PointerDown(TDragState state, platform::TMouseButton button) {
    if (button == platform::TMouseButton::mbLeft) state.Dragging = 1;
}

void PointerMove(TDragState state, std::int32_t x, std::int32_t y) {
    if (state.Dragging != 0) {
        state.SpinAngle = Turned(state.SpinAngle, x, state.LastX);
        state.TiltAngle = Turned(state.TiltAngle, y, state.LastY);
    }
    state.LastX = x;
    state.LastY = y;
}

void PointerUp(TDragState state) { state.Dragging = 0; }
