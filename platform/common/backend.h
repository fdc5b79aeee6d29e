// What each backend provides to the shared toolkit code.
#pragma once

#include <string>

#include "platform/forms.h"

namespace platform::backend {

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
