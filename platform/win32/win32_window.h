// Backend state of one form on Windows, and the system headers in the order
// that keeps our declarations intact.
#pragma once

// Ours first: the system's headers define MB_OK, PFD_* and VK_ESCAPE as
// macros, which would rewrite our constants of the same names.
#include "platform/forms.h"

#include "win32_api.h"
// The toolkit's backend::CreateWindow is ours, not the system's A/W macro.
#undef CreateWindow

#include "win32_text.h"

namespace platform {

struct HWND__ {
    explicit HWND__(TForm& owner) : form(owner) {}
    ~HWND__();
    HWND__(const HWND__&) = delete;
    HWND__& operator=(const HWND__&) = delete;

    TForm& form;
    ::HWND native = nullptr;
    ::HBRUSH background = nullptr;  // the form's Color
    ::PAINTSTRUCT paint{};          // the system's part of the open paint bracket
    bool holding = false;           // pointer held since a left-button press
};

// The form's window behind an opaque handle of ours.
inline ::HWND Native(HWND window) { return window ? window->native : nullptr; }

}  // namespace platform
