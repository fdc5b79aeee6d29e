// Turning the model by dragging with the left button: the state changes of
// the pointer events, apart from the window so that tests drive them.
#pragma once

#include <cstdint>

#include "platform/forms.h"

// The state a drag reads and changes, where the main window keeps it.
struct TDragState {
    std::int32_t& Dragging;  // 1 while the left button drags the model
    float& SpinAngle;        // degrees about the model's Z axis
    float& TiltAngle;        // degrees about the model's Y axis
    std::int32_t& LastX;     // last pointer position seen, client pixels
    std::int32_t& LastY;
};

// A left press starts a drag; the press position is not used.
void PointerDown(TDragState state, platform::TMouseButton button);
// While dragging, one degree per pixel moved; the position is kept either way.
void PointerMove(TDragState state, std::int32_t x, std::int32_t y);
// Any button's release ends the drag.
void PointerUp(TDragState state);
