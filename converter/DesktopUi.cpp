#include "DesktopUi.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <thread>

namespace {

// A display that cannot be reached must not abort the process, which may
// be converting: the platform falls back to drawing nowhere.
void AllowNoDisplay() {
    if (std::getenv("QT_QPA_PLATFORM") != nullptr) return;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    ::setenv("QT_QPA_PLATFORM", wayland != nullptr && *wayland != '\0' ? "wayland;xcb;offscreen" : "xcb;offscreen", 0);
}

bool Visible() { return QGuiApplication::platformName() != QLatin1String("offscreen"); }

QApplication& Application() {
    AllowNoDisplay();
    static int argc = 1;
    static char name[] = "spinview-convert";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit, Qt's own globals may already be gone.
    static QApplication* application = [] {
        auto* made = new QApplication(argc, argv);
        // Closing the busy box must not end the loop that waits for the work.
        made->setQuitOnLastWindowClosed(false);
        return made;
    }();
    return *application;
}

void RunBusy(const char* title, const char* text, void (*work)(void*), void* context) {
    QApplication& application = Application();
    QDialog box;
    box.setWindowTitle(QString::fromUtf8(title));
    auto* layout = new QVBoxLayout(&box);
    layout->addWidget(new QLabel(QString::fromUtf8(text)));
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);  // moving to and fro: how long is not known
    layout->addWidget(bar);
    QTimer::singleShot(1000, &box, [&box] { box.show(); });

    std::thread worker([&] {
        work(context);
        // Queued, so that an end before the loop runs still ends it.
        QMetaObject::invokeMethod(&application, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
    application.exec();
    worker.join();
}

void ShowError(const char* title, const char* line) {
    Application();
    if (!Visible()) return;  // no one could answer it
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(title), QString::fromUtf8(line), QMessageBox::Ok);
    box.exec();
}

constexpr TDesktopUi kUi{RunBusy, ShowError};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TDesktopUi* SpinviewDesktopUi() { return &kUi; }
