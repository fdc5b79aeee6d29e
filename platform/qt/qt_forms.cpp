// The form toolkit on Qt widgets.
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "../common/backend.h"
#include "qt_window.h"
#include "qt_x11.h"

namespace platform {

namespace {

// Not a static object: it must outlive the forms, which the application
// object destroys in its own destructor.
QApplication* theApplication = nullptr;

// Qt fills its font database, from the system's font set-up and the list
// of its fonts, where a font is first measured: in laying out the menu bar
// just before the window shows, some 10 ms on the way to the first frame.
// A thread of its own fills it while the window and the rendering context
// are made; Qt guards the database for use from any thread.
std::thread fontDatabaseFiller;

using backend::Guarded;

WORD VirtualKey(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return static_cast<WORD>(qtKey);  // same codes as the upper-case characters
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<WORD>(0x70 + qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
    }
}

TShiftState ShiftState(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    TShiftState shift = 0;
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

int Pixel(qreal coordinate) { return static_cast<int>(std::floor(coordinate)); }

Qt::WindowFlags FrameFlags(const TForm& form) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // Without the system menu the caption bar carries no buttons at all.
    if (form.BorderIcons & biSystemMenu) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (form.BorderIcons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
        if (form.BorderIcons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

// A process exit while the toolkit runs comes from the window system's
// client library, whose connection broke: the display was closed under the
// program or killed its window, and both X11's and Qt's handlers then exit
// with 1. Nothing of the windows or the rendering context can be torn down
// without it, and nothing is unsaved: the process ends here with that status.
void EndWithoutTheWindowSystem() {
    if (theApplication) std::_Exit(1);
}

QtMessageHandler previousMessageHandler = nullptr;

// Qt's own words go out as they come; where no window system could be
// started, Qt would abort after its list of plugins: one line of the
// program's own instead, and the failure's status.
void ReportNoWindowSystem(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (previousMessageHandler) previousMessageHandler(type, context, message);
        else std::fprintf(stderr, "%s\n", qPrintable(message));
        return;
    }
    std::fputs("spinview: no window system to show the window on: neither an X11 display (DISPLAY) nor, with "
               "Qt's Wayland platform (qt6-wayland) installed, a Wayland one (WAYLAND_DISPLAY) could be opened\n",
               stderr);
    std::_Exit(1);
}

bool OnWayland() { return QGuiApplication::platformName().startsWith(QLatin1String("wayland")); }

int SystemTextHeight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return backend::TextHeightAtDpi(screen ? screen->logicalDotsPerInchY() : 96.0);
}

}  // namespace

HWND__::HWND__(TForm& owner) : form(owner), frame(std::make_unique<FrameWidget>(*this)) {
    frame->setWindowFlags(FrameFlags(form));
    frame->setFocusPolicy(Qt::StrongFocus);
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window,
                     QColor(form.Color & 0xFF, (form.Color >> 8) & 0xFF, (form.Color >> 16) & 0xFF));
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(frame.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (form.Menu) {
        menuBar = new QMenuBar(frame.get());
        // The form's colour belongs to the client area; the bar keeps the system's.
        QPalette menuPalette = menuBar->palette();
        menuPalette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
        menuBar->setPalette(menuPalette);
        const std::vector<std::string> captions = backend::MarkedMenuCaptions(*form.Menu);
        for (std::size_t i = 0; i < captions.size(); ++i) {
            TMenuItem* item = form.Menu->Items[i];
            QAction* action = menuBar->addAction(QString::fromStdString(captions[i]));
            QObject::connect(action, &QAction::triggered, [item] {
                if (item->OnClick) Guarded(item->OnClick);
            });
        }
        layout->setMenuBar(menuBar);
    }
    client = new ClientWindow(*this);
    container = QWidget::createWindowContainer(client, frame.get());
    container->setFocusPolicy(Qt::NoFocus);
    const int textHeight = SystemTextHeight();
    container->setFixedSize(ScaleToTextHeight(form.ClientWidth, textHeight),
                            ScaleToTextHeight(form.ClientHeight, textHeight));
    layout->addWidget(container);
    if (form.BorderStyle != TBorderStyle::bsSizeable) layout->setSizeConstraint(QLayout::SetFixedSize);
    frame->setWindowTitle(QString::fromStdString(form.Caption()));
}

HWND__::~HWND__() = default;

void HWND__::Invalidate() {
    invalid = true;
    // Before the window system has the client window, its first expose
    // starts the frames.
    if (paintPosted || !client->handle()) return;
    paintPosted = true;
    if (OnWayland()) {
        // The compositor paces the frames: the request is answered when it
        // has shown the last one, and not while nothing of the window shows.
        client->requestUpdate();
        return;
    }
    // Low priority: pointer, key and menu messages go first, as with a
    // window system that sends the paint message when nothing else is queued.
    QCoreApplication::postEvent(client, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool HWND__::Seen() const {
    const QWindow* topLevel = frame->windowHandle();
    return client->handle() && !clientHidden && topLevel && topLevel->isExposed();
}

void HWND__::ClientExposed(bool exposed) {
    clientHidden = !exposed;
    if (exposed) Invalidate();
    else HoldCancelled();
}

QSurface* HWND__::DrawingSurface() {
    if (client->handle()) return client;
    if (!standIn) {
        standIn = std::make_unique<QOffscreenSurface>();
        standIn->setFormat(client->requestedFormat());
        standIn->create();
    }
    return standIn.get();
}

void HWND__::Paint() {
    paintPosted = false;
    if (!invalid || !Seen()) return;
    // The context was made current before the client window existed.
    QOpenGLContext* current = QOpenGLContext::currentContext();
    if (current && current->surface() != client) current->makeCurrent(client);
    if (form.OnPaintMessage) {
        Guarded(form.OnPaintMessage);
    } else {
        invalid = false;
    }
}

void HWND__::KeyPressed(int qtKey, Qt::KeyboardModifiers modifiers) {
    WORD key = VirtualKey(qtKey);
    if (key != 0 && form.OnKeyDown) Guarded([&] { form.OnKeyDown(key, ShiftState(modifiers, {})); });
}

void HWND__::MouseButton(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                         Qt::KeyboardModifiers modifiers, QPointF position) {
    TMouseButton which = TMouseButton::mbLeft;
    if (button == Qt::RightButton) which = TMouseButton::mbRight;
    else if (button == Qt::MiddleButton) which = TMouseButton::mbMiddle;
    else if (button != Qt::LeftButton) return;
    if (button == Qt::LeftButton) pointerHeld = type != QEvent::MouseButtonRelease;
    lastPointer = position;
    const TMouseEvent& handler = type == QEvent::MouseButtonRelease ? form.OnMouseUp : form.OnMouseDown;
    if (handler) Guarded([&] { handler(which, ShiftState(modifiers, buttons), Pixel(position.x()), Pixel(position.y())); });
}

void HWND__::MouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF position) {
    // A hold that ended unseen, say while the window was unmapped.
    if (pointerHeld && !(buttons & Qt::LeftButton)) HoldCancelled();
    lastPointer = position;
    if (form.OnMouseMove)
        Guarded([&] { form.OnMouseMove(ShiftState(modifiers, buttons), Pixel(position.x()), Pixel(position.y())); });
}

// The form sees a hold the window system took away as the left button's
// release, once.
void HWND__::HoldCancelled() {
    if (!pointerHeld) return;
    pointerHeld = false;
    if (form.OnMouseUp)
        Guarded([&] {
            form.OnMouseUp(TMouseButton::mbLeft, ShiftState(QGuiApplication::keyboardModifiers(), {}),
                           Pixel(lastPointer.x()), Pixel(lastPointer.y()));
        });
}

void HWND__::CloseRequested() { form.Close(); }

void HWND__::CentreFrame() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (form.Position != TPosition::poScreenCenter || !screen) return;
    // The whole screen, panels and all.
    const QRect area = screen->geometry();
    // The frame's size is known only once the window is framed; until then
    // the frame is taken to be the window itself.
    const QRect outer = frame->frameGeometry();
    const QPoint wanted(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    if (outer.topLeft() != wanted) frame->move(wanted);  // a top level's position is its frame's
}

ClientWindow::ClientWindow(HWND__& owner) : owner_(owner) { setSurfaceType(QSurface::OpenGLSurface); }

bool ClientWindow::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Expose:
        owner_.ClientExposed(isExposed());
        return true;
    case QEvent::UpdateRequest:
        owner_.Paint();
        return true;
    case QEvent::MouseButtonDblClick:
        return true;  // follows the second press, which came as a press
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        owner_.MouseButton(event->type(), mouse->button(), mouse->buttons(), mouse->modifiers(), mouse->position());
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        owner_.MouseMoved(mouse->buttons(), mouse->modifiers(), mouse->position());
        return true;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        owner_.KeyPressed(key->key(), key->modifiers());
        return true;
    }
    // X11 keeps the hold across focus changes; it ends when a modal box
    // opens, which takes the client window's events, or the window goes.
    case QEvent::WindowBlocked:
    case QEvent::Hide:
        owner_.HoldCancelled();
        return QWindow::event(event);
    default:
        return QWindow::event(event);
    }
}

FrameWidget::FrameWidget(HWND__& owner) : owner_(owner) {}

// The client window is not told when its top-level window is unmapped
// (X11) or first shown (Wayland): the frames stop and start with it.
bool FrameWidget::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
        if (!owner_.framed) {
            owner_.framed = true;
            owner_.CentreFrame();
        }
        owner_.Invalidate();
    }
    return false;
}

void FrameWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (minimumSize() == maximumSize() && size() != minimumSize()) resize(minimumSize());
}

void FrameWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    constexpr Qt::WindowStates kResized = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() == QEvent::WindowStateChange && minimumSize() == maximumSize() && (windowState() & kResized))
        setWindowState(windowState() & ~kResized);
}

void FrameWidget::keyPressEvent(QKeyEvent* event) { owner_.KeyPressed(event->key(), event->modifiers()); }

void FrameWidget::closeEvent(QCloseEvent* event) {
    event->accept();
    owner_.CloseRequested();
}

namespace backend {

void InitializeApplication() {
    if (theApplication) return;
    static int argc = 1;
    static char programName[] = "spinview";
    static char* argv[] = {programName, nullptr};
    previousMessageHandler = qInstallMessageHandler(ReportNoWindowSystem);
    theApplication = new QApplication(argc, argv);
    qInstallMessageHandler(previousMessageHandler);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    try {
        fontDatabaseFiller = std::thread([] { QFontDatabase::families(); });
    } catch (const std::system_error&) {
        // Filled where first needed, then.
    }
    // Registered after the toolkit's own exit handlers, so it runs first.
    static bool registered = false;
    if (!registered) registered = std::atexit(EndWithoutTheWindowSystem) == 0;
}

void FinalizeApplication() {
    if (fontDatabaseFiller.joinable()) fontDatabaseFiller.join();
    delete theApplication;
    theApplication = nullptr;
}

void RunMessageLoop() { QApplication::exec(); }

void ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void QuitMessageLoop() { QCoreApplication::exit(0); }

std::string ProgramFileName() { return QCoreApplication::applicationFilePath().toStdString(); }

HWND CreateWindow(TForm& form) { return new HWND__(form); }

void ShowWindow(HWND window, TForm& form) {
    FrameWidget& frame = *window->frame;
    frame.adjustSize();
    window->CentreFrame();
    // On X11 the native window, still unmapped, takes the hints read at
    // mapping; on Wayland the client window is placed only in a shown one.
    if (x11::Running()) {
        frame.winId();
        x11::SendFrameHints(*frame.windowHandle(), form);
        frame.windowHandle()->installEventFilter(&frame);  // before the first expose
    }
    frame.show();
    // On Wayland the top-level window exists once shown, and is first
    // exposed when the compositor has configured it, later.
    if (!x11::Running()) frame.windowHandle()->installEventFilter(&frame);
}

void HideWindow(HWND window) { window->frame->hide(); }

void DestroyWindow(HWND window) { delete window; }

void SetWindowCaption(HWND window, const std::string& caption) {
    window->frame->setWindowTitle(QString::fromStdString(caption));
    // On Wayland the caption is drawn with the frame's own pixels, which
    // are sent only when some of them change.
    if (OnWayland()) window->frame->update(QRect(0, 0, 1, 1));
}

}  // namespace backend

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    const QMessageBox::Icon icon = (type & 0xF0) == MB_ICONERROR ? QMessageBox::Critical : QMessageBox::NoIcon;
    QMessageBox box(icon, QString::fromUtf8(caption), QString::fromUtf8(text), QMessageBox::Ok,
                    owner ? owner->frame.get() : nullptr);
    box.exec();
    return IDOK;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
    window->Invalidate();
    return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    window->invalid = false;
    *paint = PAINTSTRUCT{&window->dc, 0, RECT{0, 0, window->client->width(), window->client->height()}};
    return &window->dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT*) { return 1; }

BOOL GetClientRect(HWND window, RECT* rect) {
    const qreal ratio = window->client->devicePixelRatio();
    *rect = RECT{0, 0, static_cast<LONG>(std::lround(window->container->width() * ratio)),
                 static_cast<LONG>(std::lround(window->container->height() * ratio))};
    return 1;
}

}  // namespace platform
