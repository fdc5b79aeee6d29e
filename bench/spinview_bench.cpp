// Our loader, frame and start-up, and the normals (normals.cpp), each
// measured side by side with the yardstick it is judged against, in one
// run on one machine, so that ratios hold even while the machine's speed
// drifts.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tiny_obj_loader.h>
#include <unistd.h>

#include "first_frame.h"
#include "platform/gl.h"
#include "runtime/system.h"
#include "platform/winapi.h"
#include "reference_reader.h"
#include "torus.h"
#include "viewer/frmMain.h"

namespace fs = std::filesystem;
using bench::TorusSize;

namespace {

// From a small mesh to four times the format's limit of faces.
const TorusSize kSizes[] = {{64, 64, 1}, {128, 128, 1}, bench::kFullTorus, {256, 256, 4}};
constexpr int kFull = 2;       // index of the 65,536-vertex, 131,072-face torus
constexpr int kFullTimes4 = 3;  // the same with its face list four times over
constexpr int kWidth = 632, kHeight = 434;

fs::path WorkDir;

std::string LoadFile(int index, const char* extension) {
    return (WorkDir / ("torus-" + std::to_string(index) + extension)).string();
}

// A folder the viewer can start in: the mesh as "man" and the sample's two sphere maps.
fs::path ViewerDir(int index) { return WorkDir / ("viewer-" + std::to_string(index)); }

void PrepareFiles() {
    char pattern[] = "/tmp/spinview-bench-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a work folder");
    WorkDir = pattern;
    for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i) {
        bench::WriteMan(LoadFile(i, ".man"), kSizes[i]);
        bench::WriteObj(LoadFile(i, ".obj"), kSizes[i]);
    }
    for (const int i : {kFull, kFullTimes4}) {
        fs::create_directory(ViewerDir(i));
        fs::copy_file(LoadFile(i, ".man"), ViewerDir(i) / "man");
        for (const char* texture : {"textyr1.bmp", "textyr2.bmp"})
            fs::copy_file(fs::path(SPINVIEW_SAMPLE_DIR) / texture, ViewerDir(i) / texture);
    }
}

// Figures count only for a loader that reads exactly what the yardstick reads.
void CheckExactness() {
    for (int i = 0; i < static_cast<int>(std::size(kSizes)); ++i) {
        TGLMesh1 ours, reference;
        ours.LoadFromFile(LoadFile(i, ".man"));
        bench::ReferenceLoad(LoadFile(i, ".man"), reference);
        const bool same = ours.VertexCount == reference.VertexCount && ours.FaceCount == reference.FaceCount &&
                          ours.Faces.size() == reference.Faces.size();
        bool positions = same, corners = same;
        for (std::size_t v = 0; same && v < ours.Vertices.size(); ++v)
            positions &= std::memcmp(&ours.Vertices[v].Position, &reference.Vertices[v].Position, sizeof(TVector3)) == 0;
        for (std::size_t f = 0; same && f < ours.Faces.size(); ++f)
            corners &= ours.Faces[f].Corners == reference.Faces[f].Corners;
        if (!positions || !corners) throw std::runtime_error("our loader reads " + LoadFile(i, ".man") + " differently");
    }
}

void CountFile(benchmark::State& state, const std::string& path) {
    const auto bytes = static_cast<std::int64_t>(fs::file_size(path));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
    state.counters["faces"] = static_cast<double>(bench::FaceCount(kSizes[state.range(0)]));
}

// Gives freed memory back to the system, so that the next load's arrays are
// fresh pages as in the program's one load at start-up.
void ReleaseFreedMemory(benchmark::State& state) {
    state.PauseTiming();
    malloc_trim(0);
    state.ResumeTiming();
}

template <class Load>
void LoadFirst(benchmark::State& state, const std::string& path, Load&& load) {
    for (auto _ : state) {
        auto mesh = std::make_unique<TGLMesh1>();
        load(path, *mesh);
        benchmark::DoNotOptimize(mesh->Faces.data());
        state.PauseTiming();
        mesh.reset();
        state.ResumeTiming();
        ReleaseFreedMemory(state);
    }
    CountFile(state, path);
}

template <class Load>
void LoadWarm(benchmark::State& state, const std::string& path, Load&& load) {
    TGLMesh1 mesh;
    for (auto _ : state) {
        load(path, mesh);
        benchmark::DoNotOptimize(mesh.Faces.data());
    }
    CountFile(state, path);
}

void OurLoad(const std::string& path, TGLMesh1& mesh) { mesh.LoadFromFile(path); }

void Load_Ours_First(benchmark::State& state) { LoadFirst(state, LoadFile(state.range(0), ".man"), OurLoad); }
void Load_Ours_Warm(benchmark::State& state) { LoadWarm(state, LoadFile(state.range(0), ".man"), OurLoad); }
void Load_Reference_First(benchmark::State& state) {
    LoadFirst(state, LoadFile(state.range(0), ".man"), bench::ReferenceLoad);
}
void Load_Reference_Warm(benchmark::State& state) {
    LoadWarm(state, LoadFile(state.range(0), ".man"), bench::ReferenceLoad);
}

void Load_TinyObj(benchmark::State& state) {
    const std::string path = LoadFile(state.range(0), ".obj");
    for (auto _ : state) {
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warning, error;
        if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, path.c_str())) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(attrib.vertices.data());
        state.PauseTiming();
        shapes = {};
        attrib = {};
        state.ResumeTiming();
        ReleaseFreedMemory(state);
    }
    CountFile(state, path);
}

// The real main form, started once in the folder of the full torus.
TfrmGL* Viewer() {
    static TfrmGL* form = [] {
        const fs::path back = fs::current_path();
        fs::current_path(ViewerDir(kFull));
        platform::Application.Initialize();
        frmGL = platform::Application.CreateForm<TfrmGL>();
        platform::Application.ShowMainForm();
        // The rasteriser compiles its shaders on the first frames.
        for (int i = 0; i < 3; ++i) frmGL->PaintFrame();
        platform::Application.ProcessMessages();
        fs::current_path(back);
        return frmGL;
    }();
    return form;
}

bool HaveDisplay(benchmark::State& state) {
    if (std::getenv("DISPLAY")) return true;
    state.SkipWithError("needs an X display: run under tests/xvfb-run.sh");
    return false;
}

// The same picture by the plainest immediate-mode code: nothing but the
// calls any such frame needs.
void MinimalFrame(const TGLMesh1& mesh, platform::HDC dc) {
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40, static_cast<double>(kWidth) / kHeight, 3, 30);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -15);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glRotatef(-90, 1, 0, 0);
    glRotatef(-90, 0, 0, 1);
    const TMeshFace* const faces = mesh.Faces.data();
    const TMeshVertex* const vertices = mesh.Vertices.data();
    for (std::size_t i = 0, n = mesh.Faces.size(); i < n; ++i) {
        glBegin(GL_TRIANGLES);
        glNormal3fv(faces[i].Normal.data());
        glVertex3fv(vertices[faces[i].Corners[0]].Position.data());
        glVertex3fv(vertices[faces[i].Corners[1]].Position.data());
        glVertex3fv(vertices[faces[i].Corners[2]].Position.data());
        glEnd();
    }
    platform::SwapBuffers(dc);
    glFinish();
}

// Our frame and the minimal loop's in turn, in alternating order, so that
// both meet the same machine; the time shown is our frame's.
void Frame_OursAgainstMinimalLoop(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    using Clock = std::chrono::steady_clock;
    TfrmGL* form = Viewer();
    const platform::HDC dc = platform::GetDC(form->Handle());
    const auto ours = [form] {
        form->PaintFrame();
        glFinish();
    };
    const auto minimal = [dc] { MinimalFrame(*TheMesh, dc); };
    std::chrono::duration<double> oursTotal{}, minimalTotal{};
    bool oursFirst = true;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        oursFirst ? ours() : minimal();
        const Clock::time_point middle = Clock::now();
        oursFirst ? minimal() : ours();
        const Clock::time_point end = Clock::now();
        const auto oursTime = oursFirst ? middle - start : end - middle;
        oursTotal += oursTime;
        minimalTotal += oursFirst ? end - middle : middle - start;
        state.SetIterationTime(std::chrono::duration<double>(oursTime).count());
        oursFirst = !oursFirst;
    }
    platform::Application.ProcessMessages();
    state.counters["minimal_loop_ms"] = minimalTotal.count() * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = oursTotal / minimalTotal;
    state.counters["faces"] = TheMesh->FaceCount;
}

void TimeStartUp(benchmark::State& state, const std::vector<std::string>& argv, const fs::path& dir) {
    if (!HaveDisplay(state)) return;
    double peak = 0;
    for (auto _ : state) {
        const auto frame = bench::TimeToFirstFrame(argv, dir.string(), kWidth, kHeight);
        if (!frame) {
            state.SkipWithError(("no first frame from " + argv[0]).c_str());
            return;
        }
        state.SetIterationTime(frame->seconds);
        peak = std::max(peak, static_cast<double>(frame->peakResidentKiB));
    }
    state.counters["peak_rss_kib"] = peak;
}

void StartUp_Ours(benchmark::State& state) {
    const int index = static_cast<int>(state.range(0));
    TimeStartUp(state, {SPINVIEW_PROGRAM}, ViewerDir(index));
    // What the mesh itself holds, to tell it from the fixed base.
    const auto vertices = static_cast<double>(bench::VertexCount(kSizes[index]));
    const auto faces = static_cast<double>(bench::FaceCount(kSizes[index]));
    state.counters["mesh_kib"] = (vertices * sizeof(TMeshVertex) + faces * sizeof(TMeshFace)) / 1024;
    state.counters["base_kib"] = state.counters["peak_rss_kib"] - state.counters["mesh_kib"];
}

// Ours and the floor's (startup_floor: the same kind of window, menu bar
// and GL surface, one triangle, nothing read) in turn, in alternating order,
// so that both meet the same machine; the time shown is ours.
void StartUp_OursAgainstFloor(benchmark::State& state) {
    if (!HaveDisplay(state)) return;
    const std::string dir = ViewerDir(kFull).string();
    double oursTotal = 0, floorTotal = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        std::optional<bench::FirstFrame> ours, floor;
        for (const bool runOurs : {oursFirst, !oursFirst})
            (runOurs ? ours : floor) =
                bench::TimeToFirstFrame({runOurs ? SPINVIEW_PROGRAM : SPINVIEW_FLOOR_PROGRAM}, dir, kWidth, kHeight);
        if (!ours || !floor) {
            state.SkipWithError(ours ? "no first frame from the floor" : "no first frame from the viewer");
            return;
        }
        state.SetIterationTime(ours->seconds);
        oursTotal += ours->seconds;
        floorTotal += floor->seconds;
        oursFirst = !oursFirst;
    }
    state.counters["floor_ms"] = floorTotal * 1e3 / static_cast<double>(state.iterations());
    state.counters["ratio"] = oursTotal / floorTotal;
}

void StartUp_F3d(benchmark::State& state) {
    const fs::path f3d = "/usr/bin/f3d";
    if (!fs::exists(f3d)) {
        state.SkipWithError("f3d is not installed");
        return;
    }
    const std::string resolution = "--resolution=" + std::to_string(kWidth) + "," + std::to_string(kHeight);
    TimeStartUp(state, {f3d.string(), "--dry-run", "--quiet", resolution, LoadFile(state.range(0), ".obj")},
                WorkDir);
}

}  // namespace

BENCHMARK(Load_Ours_First)->DenseRange(0, kFullTimes4)->Unit(benchmark::kMillisecond);
BENCHMARK(Load_Ours_Warm)->DenseRange(0, kFullTimes4)->Unit(benchmark::kMillisecond);
BENCHMARK(Load_Reference_First)->DenseRange(0, kFullTimes4)->Unit(benchmark::kMillisecond);
BENCHMARK(Load_Reference_Warm)->DenseRange(0, kFullTimes4)->Unit(benchmark::kMillisecond);
BENCHMARK(Load_TinyObj)->DenseRange(0, kFullTimes4)->Unit(benchmark::kMillisecond);
BENCHMARK(Frame_OursAgainstMinimalLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StartUp_Ours)->Arg(kFull)->Arg(kFullTimes4)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StartUp_OursAgainstFloor)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(StartUp_F3d)->Arg(kFull)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The program's own floating-point set-up, which the normals run under.
    platform::Set8087CW(0x133F);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    int status = 0;
    try {
        PrepareFiles();
        CheckExactness();
        benchmark::RunSpecifiedBenchmarks();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "spinview_bench: %s\n", error.what());
        status = 1;
    }
    if (frmGL) {
        frmGL->Close();
        platform::Application.Run();  // only shuts down: the main form is closed
    }
    benchmark::Shutdown();
    if (!WorkDir.empty()) fs::remove_all(WorkDir);
    return status;
}
