// Backend state of one form on Qt: a top-level frame widget holding the
// menu bar and, as the client area, a native OpenGL window.
#pragma once

#include <QSurfaceFormat>
#include <QWidget>
#include <QWindow>
#include <memory>

#include "platform/forms.h"

class QMenuBar;
class QOffscreenSurface;
class QOpenGLContext;

namespace platform {

class ClientWindow;
class FrameWidget;

struct HDC__ {
    HWND__* window;
};

struct HGLRC__ {
    std::unique_ptr<QOpenGLContext> context;
};

struct HWND__ {
    explicit HWND__(TForm& owner);
    ~HWND__();

    // The one place where window-system events become the form's events.
    void Invalidate();
    void Paint();
    // Whether anything of the client area can be seen: its own window and
    // the top-level one around it both exposed.
    bool Seen() const;
    void ClientExposed(bool exposed);
    // The surface a rendering context is made current on: the client window
    // once the window system has it, before that a stand-in of its format.
    QSurface* DrawingSurface();
    void KeyPressed(int qtKey, Qt::KeyboardModifiers modifiers);
    void MouseButton(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers modifiers, QPointF position);
    void MouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF position);
    void HoldCancelled();
    void CloseRequested();
    // Once the window manager has framed the window: its frame, not the
    // client area, centred where the form asks for it.
    void CentreFrame();

    TForm& form;
    std::unique_ptr<FrameWidget> frame;
    ClientWindow* client = nullptr;  // owned by its container inside frame
    QWidget* container = nullptr;
    QMenuBar* menuBar = nullptr;
    HDC__ dc{this};
    std::unique_ptr<QOffscreenSurface> standIn;
    bool pixelFormatSet = false;
    bool invalid = true;
    // Set by an expose event of the client window that left nothing of it
    // visible, cleared by one that shows it; on Wayland the client window
    // has no expose event of its own until such a change.
    bool clientHidden = false;
    bool paintPosted = false;
    // From a left press to its release; X11's implicit grab holds the
    // pointer for the client window meanwhile.
    bool pointerHeld = false;
    QPointF lastPointer;
    bool framed = false;
};

class ClientWindow final : public QWindow {
public:
    explicit ClientWindow(HWND__& owner);

protected:
    bool event(QEvent* event) override;

private:
    HWND__& owner_;
};

class FrameWidget final : public QWidget {
public:
    explicit FrameWidget(HWND__& owner);

    // Watches the top-level window, which the frame's window system gives
    // only once shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A fixed-size form keeps its size whatever a window manager asks.
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    HWND__& owner_;
};

}  // namespace platform
