// What X11 window managers are told of a form beyond what Qt sends.
#pragma once

#include <array>
#include <cstdint>

#include "platform/forms.h"

class QWindow;

namespace platform::x11 {

// The _MOTIF_WM_HINTS of a form: flags, functions, decorations, input
// mode, status. A fixed-size form offers no resizing and no maximising;
// without the system menu it offers no close and no minimising either.
std::array<std::uint32_t, 5> MotifHints(const TForm& form);

// Whether the toolkit runs on an X server.
bool Running();

// Sets the hints on the form's top-level window before it is first mapped,
// where the window manager reads them.
void SendFrameHints(QWindow& topLevel, const TForm& form);

}  // namespace platform::x11
