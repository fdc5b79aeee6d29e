// From a model file to its first picture, as a user meets it: the
// converter into a fresh folder, then the viewer there until its first
// drawn frame. One torus of 1,000,000 triangles as binary STL, OBJ and
// binary PLY; f3d on the same files side by side when it is installed.
// Needs an X display: run under tests/xvfb-run.sh.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>

#include "first_frame.h"
#include "torus.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// 500,000 vertices, 1,000,000 triangles.
constexpr bench::TorusSize kMillion{500, 1000, 1};
constexpr int kWidth = 632, kHeight = 434;
const char* const kFormats[] = {".stl", ".obj", ".ply"};

fs::path WorkDir;

fs::path ModelFile(const char* extension) { return WorkDir / (std::string("million") + extension); }

// Runs a program to its end; true when it succeeded.
bool Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HaveDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("needs an X display: run under tests/xvfb-run.sh");
    return false;
}

void FileToFrame_Ours(benchmark::State& state, const char* extension) {
    if (!HaveDisplay(state)) return;
    using Clock = std::chrono::steady_clock;
    const fs::path folder = WorkDir / "converted";
    double convertTotal = 0, viewerTotal = 0;
    for (auto _ : state) {
        fs::remove_all(folder);
        const Clock::time_point start = Clock::now();
        if (!Run({SPINVIEW_CONVERT_PROGRAM, "--quiet", ModelFile(extension).string(), folder.string()})) {
            state.SkipWithError("the conversion failed");
            return;
        }
        const double converting = std::chrono::duration<double>(Clock::now() - start).count();
        const auto frame = bench::TimeToFirstFrame({SPINVIEW_PROGRAM}, folder.string(), kWidth, kHeight);
        if (!frame) {
            state.SkipWithError("no first frame from the viewer");
            return;
        }
        state.SetIterationTime(converting + frame->seconds);
        convertTotal += converting;
        viewerTotal += frame->seconds;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["convert_ms"] = convertTotal * 1e3 / n;
    state.counters["viewer_ms"] = viewerTotal * 1e3 / n;
}

void FileToFrame_F3d(benchmark::State& state, const char* extension) {
    const fs::path f3d = "/usr/bin/f3d";
    if (!fs::exists(f3d)) {
        state.SkipWithError("f3d is not installed");
        return;
    }
    if (!HaveDisplay(state)) return;
    const std::string resolution = "--resolution=" + std::to_string(kWidth) + "," + std::to_string(kHeight);
    for (auto _ : state) {
        const auto frame = bench::TimeToFirstFrame({f3d.string(), "--dry-run", "--quiet", resolution,
                                                    ModelFile(extension).string()},
                                                   WorkDir.string(), kWidth, kHeight, 60);
        if (!frame) {
            state.SkipWithError("no first frame from f3d");
            return;
        }
        state.SetIterationTime(frame->seconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/spinview-file-to-frame-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    WorkDir = pattern;
    bench::WriteStl(ModelFile(".stl").string(), kMillion);
    bench::WriteObj(ModelFile(".obj").string(), kMillion);
    bench::WritePly(ModelFile(".ply").string(), kMillion);
    for (const char* extension : kFormats) {
        const std::string format = extension + 1;
        // Ours and f3d's in turn on each format, so both meet the same machine.
        benchmark::RegisterBenchmark(("FileToFrame_Ours/" + format).c_str(), FileToFrame_Ours, extension)
            ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("FileToFrame_F3d/" + format).c_str(), FileToFrame_F3d, extension)
            ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(WorkDir);
    return 0;
}
