// spinview-convert INPUT [OUTPUT_DIR]: writes OUTPUT_DIR/man from a model
// in a common 3D format, and the texture bitmaps where they are missing,
// so that spinview started in OUTPUT_DIR shows the model.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "converter/Convert.h"

#include "Output.h"
#include "Reader.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Exit statuses: 0 done, 1 bad input or a failure, 2 a usage error.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// One line on stderr, rewritten in place, for work that takes a while:
// only on a terminal, and only once the run has taken half a second.
class TProgressLine {
public:
    explicit TProgressLine(bool enabled) : enabled_(enabled && ::isatty(STDERR_FILENO)), start_(Clock::now()) {}

    void operator()(std::string_view stage, double fraction) {
        if (!enabled_) return;
        const Clock::time_point now = Clock::now();
        const bool newStage = stage != stage_;
        stage_ = stage;
        if (now - start_ < std::chrono::milliseconds(500) ||
            (!newStage && now - drawn_ < std::chrono::milliseconds(100)))
            return;
        drawn_ = now;
        if (fraction >= 0)
            std::fprintf(stderr, "\rspinview-convert: %s %3d%%", stage_.c_str(),
                         static_cast<int>(std::lround(fraction * 100)));
        else
            std::fprintf(stderr, "\rspinview-convert: %s...\033[K", stage_.c_str());
        shown_ = true;
    }

    void Clear() {
        if (shown_) std::fputs("\r\033[K", stderr);
        shown_ = false;
    }

private:
    bool enabled_;
    bool shown_ = false;
    std::string stage_;
    Clock::time_point start_, drawn_;
};

// The viewer beside this program, as installed and as built; else on PATH.
std::string ViewerProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / "spinview";
        if (::access(beside.c_str(), X_OK) == 0) return beside.string();
    }
    return "spinview";
}

// Runs the viewer in folder, without a shell, until it ends. An empty
// string when it ended normally, else how it failed, for the one error line.
std::string RunViewer(const std::string& folder) {
    const std::string program = ViewerProgram();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    char name[] = "spinview";
    char* arguments[] = {name, nullptr};
    pid_t viewer = 0;
    const int error = ::posix_spawnp(&viewer, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return std::string("cannot start: ") + std::strerror(error);

    int status = 0;
    while (::waitpid(viewer, &status, 0) < 0)
        if (errno != EINTR) return std::string("cannot wait for it: ") + std::strerror(errno);
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? std::string() : "exit status " + std::to_string(WEXITSTATUS(status));
    const char* signal = ::sigabbrev_np(WTERMSIG(status));
    return signal != nullptr ? std::string("ended by signal SIG") + signal
                             : "ended by signal " + std::to_string(WTERMSIG(status));
}

struct TCommandLine {
    convert::TSettings Settings;
    bool View = false;
    bool Quiet = false;
};

// Fills the command line, or returns the exit status for --help,
// --version or a usage error, which it has reported.
std::optional<int> Parse(int argc, char** argv, TCommandLine& line) {
    CLI::App app{
        "Converts a 3D model (OBJ, STL, PLY, OFF, glTF/GLB, COLLADA, 3DS, FBX and more) into the mesh "
        "file \"man\" that spinview shows, with its texture bitmaps \"textyr1.bmp\" and \"textyr2.bmp\".",
        "spinview-convert"};
    convert::TSettings& settings = line.Settings;
    app.add_option("INPUT", settings.Input, "The model file")->required();
    app.add_option("OUTPUT_DIR", settings.OutputDir, "Folder to write into, created when missing")
        ->capture_default_str();
    bool noFit = false;
    CLI::Option* noFitFlag =
        app.add_flag("--no-fit", noFit, "Keep the model's size and position instead of fitting it to the view (it is still turned)");
    app.add_option("--radius", settings.Radius, "Distance of the farthest vertex from the centre after fitting")
        ->capture_default_str()
        ->check(CLI::Validator(
            [](std::string& text) {
                const double radius = std::strtod(text.c_str(), nullptr);
                return radius >= 1e-30 && radius <= 1e30 ? std::string() : "must lie between 1e-30 and 1e30";
            },
            "R"))
        ->excludes(noFitFlag);
    std::string up, front;
    const auto axes = CLI::IsMember({"x", "y", "z", "-x", "-y", "-z"});
    app.add_option("--up", up, "The model's up axis, instead of its format's or its file's")->check(axes);
    app.add_option("--front", front, "The axis the model's front faces, instead of its format's or its file's")
        ->check(axes);
    app.add_flag("--flip", settings.Flip, "Reverse the faces' winding instead of checking it");
    app.add_option("--max-vertices", settings.MaxVertices, "Simplify the model to at most this many vertices")
        ->capture_default_str()
        ->check(CLI::Range(std::size_t{3}, kMaxMeshVertices));
    app.add_option("--texture1", settings.Texture1, "Image for textyr1.bmp (shown by \"Текстура №2\")");
    app.add_option("--texture2", settings.Texture2, "Image for textyr2.bmp (shown by \"Текстура №1\")");
    app.add_flag("--view", line.View, "Show the result in spinview, started in OUTPUT_DIR, and wait for it to end");
    app.add_flag("-q,--quiet", line.Quiet, "Say nothing but errors");
    app.set_version_flag("--version", "spinview-convert " SPINVIEW_VERSION);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int status = app.exit(error);
        return status == 0 ? 0 : kUsage;
    }
    settings.Fit = !noFit;
    if (!up.empty()) settings.Up = convert::ParseAxis(up);
    if (!front.empty()) settings.Front = convert::ParseAxis(front);
    if (settings.Up && settings.Front && settings.Up->Index == settings.Front->Index) {
        std::fprintf(stderr, "spinview-convert: --front %s lies along --up %s\n", front.c_str(), up.c_str());
        return kUsage;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = convert::ServeAsReader(argc, argv)) return *status;
    TCommandLine line;
    if (const std::optional<int> status = Parse(argc, argv, line)) return *status;

    convert::RemoveTemporaryFilesOnInterrupt();
    TProgressLine progress(!line.Quiet);
    const auto notice = [&](const std::string& text) {
        progress.Clear();
        if (!line.Quiet) std::fprintf(stderr, "%s\n", convert::Printable(text).c_str());
    };
    try {
        const convert::TSummary summary = convert::Convert(line.Settings, std::ref(progress), notice);
        progress.Clear();
        if (!line.Quiet) std::printf("%s\n", convert::SummaryLine(summary).c_str());
    } catch (const convert::EConvertError& error) {
        progress.Clear();
        std::fprintf(stderr, "%s\n", convert::ErrorLine(error).c_str());
        return kFailed;
    } catch (const std::bad_alloc&) {
        progress.Clear();
        std::fprintf(stderr, "spinview-convert: %s: out of memory\n", convert::Printable(line.Settings.Input).c_str());
        return kFailed;
    }

    if (line.View) {
        // The summary before the viewer's session, also where stdout is a file.
        std::fflush(stdout);
        if (const std::string failure = RunViewer(line.Settings.OutputDir); !failure.empty()) {
            std::fprintf(stderr, "spinview-convert: spinview: %s\n", failure.c_str());
            return kFailed;
        }
    }
    return 0;
}
