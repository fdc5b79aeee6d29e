// A run from the desktop on Windows: Explorer gives a console program a
// console of its own, which is put away, and the system's own boxes stand
// in for the lines nobody would see.
#include <thread>

#include "DesktopUi.h"
#include "ProgramSystem.h"
#include "win32_api.h"
#include "win32_text.h"

namespace convert {

namespace {

// The busy box: the program's title above one line of text; without a
// close button, since the work cannot be stopped halfway.
HWND ShowBusyBox(const char* title, const char* text) {
    const int width = 360, height = 100;
    const HWND box = ::CreateWindowExW(WS_EX_TOPMOST, L"#32770", platform::Widen(title).c_str(), WS_POPUP | WS_CAPTION,
                                       (::GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                                       (::GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, nullptr, nullptr,
                                       nullptr, nullptr);
    if (box == nullptr) return nullptr;
    RECT client{};
    ::GetClientRect(box, &client);
    const HWND label =
        ::CreateWindowExW(0, L"STATIC", platform::Widen(text).c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER, 10,
                          (client.bottom - 20) / 2, client.right - 20, 20, box, nullptr, nullptr, nullptr);
    ::SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    ::ShowWindow(box, SW_SHOWNORMAL);
    ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
    return box;
}

void RunBusy(const char* title, const char* text, void (*work)(void*), void* context) {
    const HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread worker([&] {
        work(context);
        ::SetEvent(done);
    });
    // The box from a second on, its messages handled until the work ends.
    const DWORD start = ::GetTickCount();
    HWND box = nullptr;
    for (;;) {
        const DWORD elapsed = ::GetTickCount() - start;
        const DWORD wait = box != nullptr ? INFINITE : elapsed >= 1000 ? 0 : 1000 - elapsed;
        const DWORD woken = ::MsgWaitForMultipleObjects(1, &done, FALSE, wait, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0 || woken == WAIT_FAILED) break;
        if (woken == WAIT_TIMEOUT && box == nullptr) box = ShowBusyBox(title, text);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    worker.join();
    if (box != nullptr) ::DestroyWindow(box);
    ::CloseHandle(done);
}

void ShowError(const char* title, const char* line) {
    ::MessageBoxW(nullptr, platform::Widen(line).c_str(), platform::Widen(title).c_str(),
                  MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

constexpr TDesktopUi kUi{RunBusy, ShowError};

// A console that holds this process alone was made for it: no terminal
// shows what is written there, and it closes as the program ends.
bool PutAwayOwnConsole() {
    DWORD processes[2];
    if (::GetConsoleProcessList(processes, 2) != 1) return false;
    if (const HWND console = ::GetConsoleWindow()) ::ShowWindow(console, SW_HIDE);
    ::FreeConsole();
    return true;
}

}  // namespace

bool StartedFromDesktop() {
    static const bool fromDesktop = PutAwayOwnConsole();
    return fromDesktop;
}

const TDesktopUi* DesktopUi() { return StartedFromDesktop() ? &kUi : nullptr; }

}  // namespace convert
