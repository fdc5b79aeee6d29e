// What each backend provides to the shared toolkit code, and the helpers
// the shared code gives the backends.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "platform/forms.h"
#include "platform/winapi.h"

namespace platform::backend {

// Runs one of the form's event handlers. No error may unwind through the
// window system's frames, so an error is reported where it arises.
template <class Handler>
void Guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        Application.ShowException(error);
    }
}

// The system text height in pixels at the given dots per inch: 13 at 96.
int TextHeightAtDpi(double dpi);

// A menu caption as window systems mark it: '&' before the access key
// (npos for none), a literal '&' doubled.
std::string MarkedMenuCaption(const std::string& caption, std::size_t accessKey);
// Every item's caption so marked, left to right, with the access keys the
// menu bar gives them.
std::vector<std::string> MarkedMenuCaptions(const TMainMenu& menu);

// The depth buffer a pixel-format request gets: depth testing is always
// switched on, so a request that names no size gets 24 bits rather than a
// format that may have none.
inline BYTE DepthBits(const PIXELFORMATDESCRIPTOR& request) { return request.cDepthBits ? request.cDepthBits : 24; }

void InitializeApplication();
void FinalizeApplication();
void RunMessageLoop();
void ProcessMessages();
void QuitMessageLoop();
std::string ProgramFileName();

HWND CreateWindow(TForm& form);
void ShowWindow(HWND window, TForm& form);
void HideWindow(HWND window);
void DestroyWindow(HWND window);
void SetWindowCaption(HWND window, const std::string& caption);

}  // namespace platform::backend
