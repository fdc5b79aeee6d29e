// The form toolkit on the Windows API.
#include "../common/backend.h"
#include "runtime/errors.h"
#include "win32_window.h"

#include <windowsx.h>

#include <memory>

namespace platform {

namespace {

constexpr wchar_t kWindowClass[] = L"TSpinviewForm";
constexpr UINT kFirstMenuCommand = 1;

RECT Ours(const ::RECT& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }

HWND__* StateOf(::HWND native) { return reinterpret_cast<HWND__*>(::GetWindowLongPtrW(native, GWLP_USERDATA)); }

TShiftState ShiftState(WPARAM flags) {
    TShiftState shift = 0;
    if (flags & MK_SHIFT) shift |= ssShift;
    if (flags & MK_CONTROL) shift |= ssCtrl;
    if (::GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    if (flags & MK_LBUTTON) shift |= ssLeft;
    if (flags & MK_RBUTTON) shift |= ssRight;
    if (flags & MK_MBUTTON) shift |= ssMiddle;
    return shift;
}

TShiftState KeyShiftState() {
    TShiftState shift = 0;
    if (::GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
    if (::GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
    if (::GetKeyState(VK_MENU) < 0) shift |= ssAlt;
    return shift;
}

int SystemTextHeight() {
    const ::HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ::ReleaseDC(nullptr, screen);
    return backend::TextHeightAtDpi(dpi > 0 ? dpi : 96);
}

DWORD WindowStyle(const TForm& form) {
    DWORD style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    if (form.BorderStyle == TBorderStyle::bsNone) return style | WS_POPUP;
    style |= WS_CAPTION;
    if (form.BorderStyle == TBorderStyle::bsSizeable) style |= WS_THICKFRAME;
    // Without the system menu the caption bar shows no buttons at all, even
    // with the minimize and maximize capabilities set.
    if (form.BorderIcons & biSystemMenu) style |= WS_SYSMENU;
    if (form.BorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
    if (form.BorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
    return style;
}

::HMENU CreateMenuBar(const TMainMenu& menu) {
    const ::HMENU bar = ::CreateMenu();
    if (!bar) return nullptr;
    const std::vector<std::string> captions = backend::MarkedMenuCaptions(menu);
    for (std::size_t i = 0; i < captions.size(); ++i)
        ::AppendMenuW(bar, MF_STRING, kFirstMenuCommand + i, Widen(captions[i]).c_str());
    return bar;
}

// Grows or shrinks the frame until the client area has the wanted size:
// a menu bar that wraps onto two lines takes more than the system's
// estimate from AdjustWindowRectEx.
void FitClientArea(::HWND native, int width, int height) {
    ::RECT client{};
    ::RECT frame{};
    ::GetClientRect(native, &client);
    ::GetWindowRect(native, &frame);
    ::SetWindowPos(native, nullptr, 0, 0, frame.right - frame.left + width - client.right,
                   frame.bottom - frame.top + height - client.bottom, SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void HandleMouseButton(HWND__& state, TMouseButton button, bool down, WPARAM flags, LPARAM position) {
    TForm& form = state.form;
    if (button == TMouseButton::mbLeft) {
        // Updated before the hold is given up: ReleaseCapture sends
        // WM_CAPTURECHANGED, which must not report the release again.
        state.holding = down;
        if (down) ::SetCapture(state.native);
        else if (::GetCapture() == state.native) ::ReleaseCapture();
    }
    const TMouseEvent& handler = down ? form.OnMouseDown : form.OnMouseUp;
    const int x = GET_X_LPARAM(position);
    const int y = GET_Y_LPARAM(position);
    if (handler) backend::Guarded([&] { handler(button, ShiftState(flags), x, y); });
}

// The hold was taken away (a message box, another window): a left release.
void HandleCaptureLost(HWND__& state) {
    if (!state.holding) return;
    state.holding = false;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::ScreenToClient(state.native, &cursor);
    const TMouseEvent& handler = state.form.OnMouseUp;
    if (handler) backend::Guarded([&] { handler(TMouseButton::mbLeft, KeyShiftState(), cursor.x, cursor.y); });
}

void HandleMouseMove(HWND__& state, WPARAM flags, LPARAM position) {
    const int x = GET_X_LPARAM(position);  // signed: the held pointer can be left of or above the window
    const int y = GET_Y_LPARAM(position);
    if (state.form.OnMouseMove) backend::Guarded([&] { state.form.OnMouseMove(ShiftState(flags), x, y); });
}

void HandleKeyDown(HWND__& state, WPARAM virtualKey) {
    WORD key = static_cast<WORD>(virtualKey);
    if (state.form.OnKeyDown) backend::Guarded([&] { state.form.OnKeyDown(key, KeyShiftState()); });
}

void HandleMenuCommand(HWND__& state, UINT command) {
    const TMainMenu* menu = state.form.Menu;
    if (!menu || command < kFirstMenuCommand || command - kFirstMenuCommand >= menu->Items.size()) return;
    TMenuItem* item = menu->Items[command - kFirstMenuCommand];
    if (item->OnClick) backend::Guarded(item->OnClick);
}

void HandlePaint(HWND__& state) {
    if (state.form.OnPaintMessage) backend::Guarded(state.form.OnPaintMessage);
    else ::ValidateRect(state.native, nullptr);
}

void EraseBackground(HWND__& state, ::HDC dc) {
    ::RECT client{};
    ::GetClientRect(state.native, &client);
    ::FillRect(dc, &client, state.background);
}

// The one place where the system's messages become the form's events.
LRESULT CALLBACK WindowProcedure(::HWND native, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* state = static_cast<HWND__*>(created->lpCreateParams);
        state->native = native;
        ::SetWindowLongPtrW(native, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    }
    HWND__* state = StateOf(native);
    if (!state) return ::DefWindowProcW(native, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: HandlePaint(*state); return 0;
    case WM_ERASEBKGND: EraseBackground(*state, reinterpret_cast<::HDC>(wParam)); return 1;
    case WM_LBUTTONDOWN: HandleMouseButton(*state, TMouseButton::mbLeft, true, wParam, lParam); return 0;
    case WM_RBUTTONDOWN: HandleMouseButton(*state, TMouseButton::mbRight, true, wParam, lParam); return 0;
    case WM_MBUTTONDOWN: HandleMouseButton(*state, TMouseButton::mbMiddle, true, wParam, lParam); return 0;
    case WM_LBUTTONUP: HandleMouseButton(*state, TMouseButton::mbLeft, false, wParam, lParam); return 0;
    case WM_RBUTTONUP: HandleMouseButton(*state, TMouseButton::mbRight, false, wParam, lParam); return 0;
    case WM_MBUTTONUP: HandleMouseButton(*state, TMouseButton::mbMiddle, false, wParam, lParam); return 0;
    case WM_CAPTURECHANGED: HandleCaptureLost(*state); return 0;
    case WM_MOUSEMOVE: HandleMouseMove(*state, wParam, lParam); return 0;
    case WM_KEYDOWN: HandleKeyDown(*state, wParam); return 0;
    case WM_SYSKEYDOWN:
        // Alt combinations reach the form too; the system then still opens
        // the menu for Alt + access key and handles Alt+F4.
        HandleKeyDown(*state, wParam);
        break;
    case WM_COMMAND:
        if (HIWORD(wParam) == 0 && lParam == 0) HandleMenuCommand(*state, LOWORD(wParam));
        return 0;
    case WM_CLOSE: state->form.Close(); return 0;
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(native, GWLP_USERDATA, 0);
        state->native = nullptr;
        break;
    default: break;
    }
    return ::DefWindowProcW(native, message, wParam, lParam);
}

// Lets the window system queue the input it holds before the next message
// is taken. Windows queues input by itself; Wine reads its X events only
// while waiting, which a loop that always has a paint to take never does.
void CollectInput() { ::MsgWaitForMultipleObjectsEx(0, nullptr, 0, QS_ALLINPUT, MWMO_INPUTAVAILABLE); }

ATOM windowClass = 0;

void RegisterWindowClass() {
    if (windowClass) return;
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.style = CS_OWNDC;  // OpenGL needs one device context kept for the window's life
    description.lpfnWndProc = WindowProcedure;
    description.hInstance = ::GetModuleHandleW(nullptr);
    description.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    description.lpszClassName = kWindowClass;
    windowClass = ::RegisterClassExW(&description);
}

}  // namespace

HWND__::~HWND__() {
    if (native) {
        // The form may be half destroyed already: no more events for it.
        ::SetWindowLongPtrW(native, GWLP_USERDATA, 0);
        ::DestroyWindow(native);  // also destroys the menu bar
    }
    if (background) ::DeleteObject(background);
}

namespace backend {

void InitializeApplication() {
    // The toolkit scales the form to the system text size itself, so the
    // system must not stretch the window a second time.
    ::SetProcessDPIAware();
    RegisterWindowClass();
}

void FinalizeApplication() {
    if (windowClass) ::UnregisterClassW(kWindowClass, ::GetModuleHandleW(nullptr));
    windowClass = 0;
}

void RunMessageLoop() {
    MSG message{};
    for (;;) {
        CollectInput();
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0) return;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void ProcessMessages() {
    MSG message{};
    for (;;) {
        CollectInput();
        if (!::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return;
        if (message.message == WM_QUIT) {
            // Left for the message loop, which must still see it.
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
        // A paint comes only once nothing else is queued, and a window that
        // renders continuously is always invalid again: one frame, then stop.
        if (message.message == WM_PAINT) return;
    }
}

void QuitMessageLoop() { ::PostQuitMessage(0); }

std::string ProgramFileName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return Narrow(path);
        }
        if (path.size() >= 32768) return {};  // the longest path the system has
        path.resize(path.size() * 2);
    }
}

HWND CreateWindow(TForm& form) {
    RegisterWindowClass();
    auto state = std::make_unique<HWND__>(form);
    state->background = ::CreateSolidBrush(form.Color);
    const ::HMENU menu = form.Menu ? CreateMenuBar(*form.Menu) : nullptr;
    const int textHeight = SystemTextHeight();
    const int clientWidth = ScaleToTextHeight(form.ClientWidth, textHeight);
    const int clientHeight = ScaleToTextHeight(form.ClientHeight, textHeight);
    const DWORD style = WindowStyle(form);
    ::RECT frame{0, 0, clientWidth, clientHeight};
    ::AdjustWindowRectEx(&frame, style, menu != nullptr, 0);
    const ::HWND native = ::CreateWindowExW(0, kWindowClass, Widen(form.Caption()).c_str(), style, CW_USEDEFAULT,
                                            CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top,
                                            nullptr, menu, ::GetModuleHandleW(nullptr), state.get());
    if (!native) {
        if (menu) ::DestroyMenu(menu);
        throw Exception("Error creating window");
    }
    FitClientArea(native, clientWidth, clientHeight);
    return state.release();
}

void ShowWindow(HWND window, TForm& form) {
    const ::HWND native = window->native;
    if (form.Position == TPosition::poScreenCenter) {
        ::RECT work{};
        ::RECT frame{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        ::GetWindowRect(native, &frame);
        const int x = work.left + (work.right - work.left - (frame.right - frame.left)) / 2;
        const int y = work.top + (work.bottom - work.top - (frame.bottom - frame.top)) / 2;
        ::SetWindowPos(native, nullptr, x, y, 0, 0, SWP_NOZORDER | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    ::ShowWindow(native, SW_SHOWNORMAL);
    ::UpdateWindow(native);
}

void HideWindow(HWND window) {
    if (window->native) ::ShowWindow(window->native, SW_HIDE);
}

void DestroyWindow(HWND window) { delete window; }

void SetWindowCaption(HWND window, const std::string& caption) {
    if (window->native) ::SetWindowTextW(window->native, Widen(caption).c_str());
}

}  // namespace backend

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (!window) return nullptr;
    const ::HDC dc = ::BeginPaint(window->native, &window->paint);
    if (paint) *paint = PAINTSTRUCT{reinterpret_cast<HDC>(dc), window->paint.fErase, Ours(window->paint.rcPaint)};
    return reinterpret_cast<HDC>(dc);
}

BOOL EndPaint(HWND window, const PAINTSTRUCT*) {
    return window ? ::EndPaint(window->native, &window->paint) : 0;
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (!rect) return ::InvalidateRect(Native(window), nullptr, erase);
    const ::RECT native{rect->left, rect->top, rect->right, rect->bottom};
    return ::InvalidateRect(Native(window), &native, erase);
}

BOOL GetClientRect(HWND window, RECT* rect) {
    ::RECT native{};
    const BOOL done = ::GetClientRect(Native(window), &native);
    if (rect) *rect = Ours(native);
    return done;
}

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    return ::MessageBoxW(Native(owner), Widen(text ? text : "").c_str(), Widen(caption ? caption : "").c_str(), type);
}

}  // namespace platform
