// spinview-convert INPUT [OUTPUT_DIR]: writes OUTPUT_DIR/man from a model
// in a common 3D format, and the texture bitmaps where they are missing,
// so that spinview started in OUTPUT_DIR shows the model.
// spinview-convert --open MODEL: the same into a folder of the user's
// cache, kept while the model is unchanged, then shows it in spinview;
// on Windows also spinview-convert MODEL started from the desktop, as a
// drop onto the program or "Open with" starts it.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "DesktopUi.h"
#include "OpenCache.h"
#include "converter/Convert.h"

#include "Output.h"
#include "ProgramSystem.h"
#include "Reader.h"

namespace {

using Clock = std::chrono::steady_clock;

// Exit statuses: 0 done, 1 bad input or a failure, 2 a usage error.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// One line on stderr, rewritten in place, for work that takes a while:
// only on a terminal, and only once the run has taken half a second.
class TProgressLine {
public:
    explicit TProgressLine(bool enabled) : enabled_(enabled && convert::IsTerminal(stderr)), start_(Clock::now()) {}

    void operator()(std::string_view stage, double fraction) {
        if (!enabled_) return;
        const Clock::time_point now = Clock::now();
        const bool newStage = stage != stage_;
        stage_ = stage;
        if (now - start_ < std::chrono::milliseconds(500) ||
            (!newStage && now - drawn_ < std::chrono::milliseconds(100)))
            return;
        drawn_ = now;
        char percent[8];
        std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(std::lround(fraction * 100)));
        convert::WriteText(stderr, "\rspinview-convert: " + stage_ + (fraction >= 0 ? " " + std::string(percent) : "...\033[K"));
        shown_ = true;
    }

    void Clear() {
        if (shown_) convert::WriteText(stderr, "\r\033[K");
        shown_ = false;
    }

private:
    bool enabled_;
    bool shown_ = false;
    std::string stage_;
    Clock::time_point start_, drawn_;
};

// Runs work, on a thread of its own beside a busy box where ui is given;
// what it throws comes out here.
void RunBusy(const TDesktopUi* ui, const std::string& text, const std::function<void()>& work) {
    if (ui == nullptr) return work();
    struct TJob {
        const std::function<void()>& Work;
        std::exception_ptr Failure;
    } job{work, nullptr};
    ui->RunBusy(
        "spinview-convert", text.c_str(),
        [](void* context) {
            auto& job = *static_cast<TJob*>(context);
            try {
                job.Work();
            } catch (...) {
                job.Failure = std::current_exception();
            }
        },
        &job);
    if (job.Failure) std::rethrow_exception(job.Failure);
}

// The cache folder of model: the one converted before while the file is
// unchanged, else a new one that convert(absolute path, fresh folder,
// final folder) fills.
std::filesystem::path OpenInCache(
    const std::string& model,
    const std::function<void(const std::string&, const std::filesystem::path&, const std::filesystem::path&)>&
        convert) {
    const convert::TFileStamp stamp = convert::FileStamp(model);
    const std::string absolute =
        convert::Utf8FromPath(std::filesystem::absolute(convert::PathFromUtf8(model)).lexically_normal());
    const std::string name = convert::CacheEntryName(absolute, stamp.Size, stamp.Modified);
    convert::TModelCache cache(convert::UserCacheRoot());
    if (std::optional<std::filesystem::path> folder = cache.Find(name)) return *folder;
    return cache.Add(name, [&](const std::filesystem::path& fresh) { convert(absolute, fresh, cache.Folder(name)); });
}

struct TCommandLine {
    convert::TSettings Settings;
    std::string Open;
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
    // The same options on every system: "/name" is a path, never an option.
    app.allow_windows_style_options(false);
    convert::TSettings& settings = line.Settings;
    CLI::Option* open = app.add_option(
        "--open", line.Open,
        "Convert MODEL into a folder of the user's cache, kept while the file is unchanged, and show it in spinview");
    open->type_name("MODEL");
    app.add_option("INPUT", settings.Input, "The model file");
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
    // The cache keeps one conversion per file, made with the defaults.
    for (CLI::Option* option : app.get_options())
        if (option != open && !option->check_lname("help") && !option->check_lname("quiet")) option->excludes(open);
    app.add_flag("-q,--quiet", line.Quiet, "Say nothing but errors");
    app.set_version_flag("--version", "spinview-convert " SPINVIEW_VERSION);
    try {
        app.parse(argc, argv);
        if (line.Open.empty() && settings.Input.empty()) throw CLI::RequiredError("INPUT");
    } catch (const CLI::ParseError& error) {
        // Through our writing, which shows the help's UTF-8 right on a
        // console too.
        std::ostringstream out, err;
        const int status = app.exit(error, out, err);
        convert::WriteText(stdout, out.str());
        convert::WriteText(stderr, err.str());
        return status == 0 ? 0 : kUsage;
    }
    settings.Fit = !noFit;
    if (!up.empty()) settings.Up = convert::ParseAxis(up);
    if (!front.empty()) settings.Front = convert::ParseAxis(front);
    if (settings.Up && settings.Front && settings.Up->Index == settings.Front->Index) {
        convert::WriteText(stderr, "spinview-convert: --front " + front + " lies along --up " + up + "\n");
        return kUsage;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    convert::SetUpAllocator();
    if (const std::optional<int> status = convert::ServeAsReader(argc, argv)) return *status;
    convert::SetUpOutput();
    std::vector<std::string> arguments = convert::Utf8Arguments(argc, argv);
    // A model dropped onto the program, or opened with it, is its one argument.
    if (arguments.size() == 2 && !arguments[1].starts_with('-') && convert::StartedFromDesktop())
        arguments.insert(arguments.begin() + 1, "--open");
    // Started by a double-click, with nothing to open: say how, where the
    // usage text would show in no terminal.
    if (arguments.size() == 1 && convert::StartedFromDesktop()) {
        const std::string text =
            "spinview-convert: no model to open: drop a model file onto the program, or choose the program in the "
            "model's \"Open with\" menu";
        convert::WriteText(stderr, text + "\n");
        if (const TDesktopUi* ui = convert::DesktopUi()) ui->ShowError("spinview-convert", text.c_str());
        return kUsage;
    }
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    TCommandLine line;
    if (const std::optional<int> status = Parse(static_cast<int>(pointers.size()), pointers.data(), line))
        return *status;

    convert::RemoveTemporaryFilesOnInterrupt();
    const TDesktopUi* ui = line.Open.empty() ? nullptr : convert::DesktopUi();
    TProgressLine progress(!line.Quiet);
    const auto notice = [&](const std::string& text) {
        progress.Clear();
        if (!line.Quiet) convert::WriteText(stderr, convert::Printable(text) + "\n");
    };
    // shownFolder, where given, is where the mesh file ends up.
    const auto convert = [&](const convert::TSettings& settings, const std::filesystem::path& shownFolder) {
        const std::string name = convert::Utf8FromPath(convert::PathFromUtf8(settings.Input).filename());
        RunBusy(ui, "Converting " + convert::Printable(name) + "...", [&] {
            convert::TSummary summary = convert::Convert(settings, std::ref(progress), notice);
            if (!shownFolder.empty()) summary.MeshFile = convert::Utf8FromPath(shownFolder / "man");
            progress.Clear();
            if (!line.Quiet) convert::WriteText(stdout, convert::SummaryLine(summary) + "\n");
        });
    };
    // The one error line, also in a box where no terminal shows it.
    const auto fail = [&](const std::string& text) {
        progress.Clear();
        convert::WriteText(stderr, text + "\n");
        if (ui != nullptr) ui->ShowError("spinview-convert", text.c_str());
        return kFailed;
    };

    std::filesystem::path folder = convert::PathFromUtf8(line.Settings.OutputDir);
    const std::string& input = line.Open.empty() ? line.Settings.Input : line.Open;
    try {
        if (line.Open.empty())
            convert(line.Settings, {});
        else
            folder = OpenInCache(line.Open, [&](const std::string& model, const std::filesystem::path& fresh,
                                                const std::filesystem::path& final) {
                convert::TSettings settings;
                settings.Input = model;
                settings.OutputDir = convert::Utf8FromPath(fresh);
                convert(settings, final);
            });
    } catch (const convert::EConvertError& error) {
        return fail(convert::ErrorLine(error));
    } catch (const std::bad_alloc&) {
        return fail("spinview-convert: " + convert::Printable(input) + ": out of memory");
    }

    if (line.View || !line.Open.empty()) {
        // The summary before the viewer's session, also where stdout is a file.
        std::fflush(stdout);
        if (const std::string failure = convert::RunViewer(folder); !failure.empty())
            return fail("spinview-convert: spinview: " + failure);
    }
    return 0;
}
