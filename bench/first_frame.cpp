/*
 * Starts a program as a child process and polls the X server until a window of the asked size
 * shows more than its background. The windows already there are recorded before the start, so only
 * one missing from that set can count. Once such a window is found it is kept, and later rounds
 * read only its pixels. The time and the peak memory are taken while the child still runs; after
 * that it is killed and reaped.
 */
#include "first_frame.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
struct ImageDestroyer {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// Every window under root, depth first.
void CollectWindows(Display* display, Window root, std::vector<Window>& out) {
    Window parent = 0, ignored = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // A window that vanished before the query makes this fail; its subtree is left out and the
    // walk goes on with its siblings.
    if (!XQueryTree(display, root, &ignored, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        out.push_back(children[i]);
        CollectWindows(display, children[i], out);
    }
    if (children) XFree(children);
}

std::set<Window> AllWindows(Display* display) {
    std::vector<Window> windows;
    CollectWindows(display, DefaultRootWindow(display), windows);
    return {windows.begin(), windows.end()};
}

bool IsViewableOfSize(Display* display, Window window, int width, int height) {
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
           attributes.width == width && attributes.height == height;
}

// A picture is there once a hundredth of the window differs clearly from
// its top-left pixel, the background (black for us, grey for others).
bool ShowsPicture(Display* display, Window window, int width, int height) {
    std::unique_ptr<XImage, ImageDestroyer> image(XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap));
    if (!image) return false;
    const unsigned long background = XGetPixel(image.get(), 0, 0);
    const auto channel = [](unsigned long pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xff); };
    long differing = 0;
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2) {
            const unsigned long pixel = XGetPixel(image.get(), x, y);
            for (const int shift : {0, 8, 16})
                if (std::abs(channel(pixel, shift) - channel(background, shift)) > 40) {
                    ++differing;
                    // One clearly different channel is enough; leaving here counts the pixel once.
                    break;
                }
        }
    // Every second column and row is sampled, so a sample stands for 4 pixels. At 632 x 434, an
    // area of 274288, 686 differing samples suffice: 686 * 400 = 274400.
    return differing * 4 * 100 > static_cast<long>(width) * height;
}

long PeakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmHWM:" && status >> value) return value;
        // Skips the rest of the line, so that the next word read is again a key.
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

pid_t Start(const std::vector<std::string>& argv, const std::string& dir) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child changes folder before execv, so a relative program path is resolved from dir;
        // execv does not search PATH. _exit leaves the parent's copied stdio buffers unflushed.
        if (chdir(dir.c_str()) != 0) _exit(127);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// Windows come and go while we look; a vanished one is no reason to stop.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::optional<FirstFrame> TimeToFirstFrame(const std::vector<std::string>& argv, const std::string& dir, int width,
                                           int height, double timeoutSeconds) {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return std::nullopt;
    // Must come before the first window query: Xlib's default handler ends the process on a
    // protocol error.
    XSetErrorHandler(IgnoreError);
    const std::set<Window> before = AllWindows(display.get());
    const Clock::time_point start = Clock::now();
    const pid_t pid = Start(argv, dir);
    if (pid < 0) return std::nullopt;

    std::optional<FirstFrame> result;
    Window shown = 0;
    while (!result && Clock::now() - start < std::chrono::duration<double>(timeoutSeconds)) {
        // A child that has ended by itself, a failed execv included, is reaped here, so the kill
        // below is not reached for it.
        if (waitpid(pid, nullptr, WNOHANG) == pid) return std::nullopt;
        if (!shown) {
            for (const Window window : AllWindows(display.get()))
                if (!before.count(window) && IsViewableOfSize(display.get(), window, width, height)) shown = window;
        }
        if (shown && ShowsPicture(display.get(), shown, width, height)) {
            const std::chrono::duration<double> elapsed = Clock::now() - start;
            result = FirstFrame{elapsed.count(), PeakResidentKiB(pid)};
        } else {
            // Polls every half millisecond, leaving the program the processor.
            usleep(500);
        }
    }
    // Reached with a picture and on timeout alike; the wait leaves no zombie behind for the next
    // run.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return result;
}

}  // namespace bench
