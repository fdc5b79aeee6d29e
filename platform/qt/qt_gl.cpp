// The window system's OpenGL binding on Qt: a device context is the client
// window, a pixel format is a surface format, a rendering context is a
// QOpenGLContext.
#include <QOpenGLContext>
#include <cstdio>
#include <cstdlib>

#include "../common/backend.h"
#include "qt_window.h"

namespace platform {

namespace {

QSurfaceFormat SurfaceFormat(const PIXELFORMATDESCRIPTOR& descriptor) {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    // Fixed-function drawing needs a context that keeps the old pipeline.
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(descriptor.dwFlags & PFD_DOUBLEBUFFER ? QSurfaceFormat::DoubleBuffer
                                                                 : QSurfaceFormat::SingleBuffer);
    format.setDepthBufferSize(backend::DepthBits(descriptor));
    format.setStencilBufferSize(descriptor.cStencilBits);
    if (descriptor.cAlphaBits) format.setAlphaBufferSize(descriptor.cAlphaBits);
    format.setSwapInterval(0);  // frames follow one another uncapped
    return format;
}

// Without a rendering context nothing can be drawn, and a window would stay
// black while its frames spun: the program ends where it starts, as it does
// without a window system, before any window is shown.
[[noreturn]] void EndWithoutOpenGL() {
    std::fputs("spinview: OpenGL is not available on this display: no rendering context could be created\n", stderr);
    std::_Exit(1);
}

}  // namespace

HDC GetDC(HWND window) { return &window->dc; }

int ReleaseDC(HWND, HDC) { return 1; }

int ChoosePixelFormat(HDC, const PIXELFORMATDESCRIPTOR* descriptor) {
    return descriptor && descriptor->nSize == sizeof(PIXELFORMATDESCRIPTOR) ? 1 : 0;
}

// The client window is created when the frame is first shown, inside the
// top-level window: on Wayland one created before that is never placed in it.
BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR* descriptor) {
    HWND__& window = *dc->window;
    if (format != 1 || !descriptor || window.pixelFormatSet) return 0;
    window.client->setFormat(SurfaceFormat(*descriptor));
    window.pixelFormatSet = true;
    return 1;
}

HGLRC wglCreateContext(HDC dc) {
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(dc->window->client->requestedFormat());
    if (!context->create()) EndWithoutOpenGL();
    return new HGLRC__{std::move(context)};
}

BOOL wglMakeCurrent(HDC dc, HGLRC context) {
    if (!context) {
        if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
        return 1;
    }
    return dc && context->context->makeCurrent(dc->window->DrawingSurface());
}

BOOL wglDeleteContext(HGLRC context) {
    delete context;
    return 1;
}

BOOL SwapBuffers(HDC dc) {
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (!current) return 0;
    current->swapBuffers(dc->window->client);
    return 1;
}

}  // namespace platform
