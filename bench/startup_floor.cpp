// The floor of start-up: the least a Qt program does to show the viewer's
// kind of window, a frame with a menu bar of six commands over a native
// OpenGL window of 632 x 434, and draw one frame into it, a triangle that
// fills most of it. Nothing is read and nothing is lit. The start-up
// benchmark runs it in turn with the viewer.
#include <GL/gl.h>
#include <QApplication>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <memory>

namespace {

class DrawingWindow final : public QWindow {
public:
    DrawingWindow() {
        setSurfaceType(QSurface::OpenGLSurface);
        QSurfaceFormat format;
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        format.setDepthBufferSize(24);
        format.setSwapInterval(0);
        setFormat(format);
    }

protected:
    bool event(QEvent* event) override {
        const bool draw = (event->type() == QEvent::Expose && isExposed()) || event->type() == QEvent::UpdateRequest;
        if (!draw) return QWindow::event(event);
        if (!context_) {
            context_ = std::make_unique<QOpenGLContext>();
            context_->setFormat(requestedFormat());
            if (!context_->create()) QCoreApplication::exit(1);
        }
        context_->makeCurrent(this);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glBegin(GL_TRIANGLES);
        glVertex2f(-0.9f, -0.9f);
        glVertex2f(0.9f, -0.9f);
        glVertex2f(0.0f, 0.9f);
        glEnd();
        context_->swapBuffers(this);
        requestUpdate();
        return true;
    }

private:
    std::unique_ptr<QOpenGLContext> context_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget frame;
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* menuBar = new QMenuBar(&frame);
    for (const char* caption : {"&Wireframe", "Сгладить", "Текстура №&1", "Текстура №&2", "Вырубить текстуры", "Выход"})
        menuBar->addAction(QString::fromUtf8(caption));
    layout->setMenuBar(menuBar);
    QWidget* container = QWidget::createWindowContainer(new DrawingWindow, &frame);
    container->setFixedSize(632, 434);
    layout->addWidget(container);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    frame.show();
    return QApplication::exec();
}
