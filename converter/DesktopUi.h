// The boxes --open shows when started without a terminal. They live in a
// module of their own, loaded only then, so that the converter, and the
// reader process that is the converter started again, never load Qt Widgets.
#pragma once

extern "C" {

struct TDesktopUi {
    // Runs work on a thread of its own and returns once it has ended;
    // meanwhile, from a second on, a small box titled title says text.
    void (*RunBusy)(const char* title, const char* text, void (*work)(void*), void* context);
    // Shows line in an error box titled title until it is answered.
    void (*ShowError)(const char* title, const char* line);
};

// The one symbol the module exports.
const TDesktopUi* SpinviewDesktopUi();
}

// The module's file name, beside the converter in the build and in the
// library folder's spinview/modules when installed.
#define SPINVIEW_DESKTOP_UI_MODULE "spinview-convert-ui.so"
