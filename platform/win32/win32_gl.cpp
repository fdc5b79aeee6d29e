// The window system's OpenGL binding: the system's own functions, behind
// our opaque handles.
#include "../common/backend.h"
#include "win32_window.h"

namespace platform {

namespace {

::HDC Native(HDC dc) { return reinterpret_cast<::HDC>(dc); }
::HGLRC Native(HGLRC context) { return reinterpret_cast<::HGLRC>(context); }

::PIXELFORMATDESCRIPTOR NativeDescriptor(const PIXELFORMATDESCRIPTOR& ours) {
    ::PIXELFORMATDESCRIPTOR native{};
    // The size is that of the system's structure, the one handed over. Fields are copied by name
    // rather than by casting the pointer, so the two types need not share a layout.
    native.nSize = sizeof native;
    native.nVersion = ours.nVersion;
    native.dwFlags = ours.dwFlags;
    native.iPixelType = ours.iPixelType;
    native.cColorBits = ours.cColorBits;
    native.cRedBits = ours.cRedBits;
    native.cRedShift = ours.cRedShift;
    native.cGreenBits = ours.cGreenBits;
    native.cGreenShift = ours.cGreenShift;
    native.cBlueBits = ours.cBlueBits;
    native.cBlueShift = ours.cBlueShift;
    native.cAlphaBits = ours.cAlphaBits;
    native.cAlphaShift = ours.cAlphaShift;
    native.cAccumBits = ours.cAccumBits;
    native.cAccumRedBits = ours.cAccumRedBits;
    native.cAccumGreenBits = ours.cAccumGreenBits;
    native.cAccumBlueBits = ours.cAccumBlueBits;
    native.cAccumAlphaBits = ours.cAccumAlphaBits;
    // The depth goes through backend::DepthBits, which gets the whole descriptor, instead of being
    // copied from its field like its neighbours.
    native.cDepthBits = backend::DepthBits(ours);
    native.cStencilBits = ours.cStencilBits;
    native.cAuxBuffers = ours.cAuxBuffers;
    native.iLayerType = ours.iLayerType;
    native.bReserved = ours.bReserved;
    native.dwLayerMask = ours.dwLayerMask;
    native.dwVisibleMask = ours.dwVisibleMask;
    native.dwDamageMask = ours.dwDamageMask;
    return native;
}

}  // namespace

// A null window stays null through Native, and the system then gives the DC of the whole screen.
HDC GetDC(HWND window) { return reinterpret_cast<HDC>(::GetDC(Native(window))); }

int ReleaseDC(HWND window, HDC dc) { return ::ReleaseDC(Native(window), Native(dc)); }

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR* descriptor) {
    // 0 is also what the system returns on failure, so a caller needs one test for both.
    if (!descriptor) return 0;
    const ::PIXELFORMATDESCRIPTOR native = NativeDescriptor(*descriptor);
    return ::ChoosePixelFormat(Native(dc), &native);
}

// Windows lets a window's pixel format be set only once, and it must be set before
// wglCreateContext is called on the DC.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    // A missing descriptor is passed on as null, leaving the outcome to the system, unlike in
    // ChoosePixelFormat.
    if (!descriptor) return ::SetPixelFormat(Native(dc), format, nullptr);
    const ::PIXELFORMATDESCRIPTOR native = NativeDescriptor(*descriptor);
    return ::SetPixelFormat(Native(dc), format, &native);
}

HGLRC wglCreateContext(HDC dc) { return reinterpret_cast<HGLRC>(::wglCreateContext(Native(dc))); }

// A null context stays null through the cast, which makes the calling thread's current context no
// longer current.
BOOL wglMakeCurrent(HDC dc, HGLRC context) { return ::wglMakeCurrent(Native(dc), Native(context)); }

BOOL wglDeleteContext(HGLRC context) { return ::wglDeleteContext(Native(context)); }

BOOL SwapBuffers(HDC dc) { return ::SwapBuffers(Native(dc)); }

}  // namespace platform
