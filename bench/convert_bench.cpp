// The converter's own work against the import, on an OBJ of 1,000,000
// triangles written at run time: welding, turning, simplifying, fitting
// and writing the mesh; and our readers against assimp's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include "Geometry.h"
#include "Import.h"
#include "Output.h"
#include "OwnReaders.h"
#include "Prepare.h"
#include "ReadModel.h"
#include "Simplify.h"
#include "Weld.h"
#include "converter/Convert.h"
#include "torus.h"

namespace fs = std::filesystem;

namespace {

// 500,000 vertices, 1,000,000 triangles: the mesh is simplified to fit.
constexpr bench::TorusSize kMillion{500, 1000, 1};

fs::path WorkDir;

fs::path ObjPath() { return WorkDir / "million.obj"; }

// As the converter takes it from the reader process: welded there.
const convert::TImport& Imported() {
    static const convert::TImport model = convert::ImportModel(ObjPath().string(), nullptr);
    return model;
}

// As our reader reads it, before any weld: from the OBJ with the file's
// shared vertices, from the STL with every corner a vertex of its own.
const convert::TTriangleMesh& AsRead(const fs::path& path) {
    static std::map<fs::path, convert::TTriangleMesh> meshes;
    auto [place, added] = meshes.try_emplace(path);
    if (added) {
        convert::TReaderLimits inProcess;
        const std::string bytes = convert::ReadRegularFile(path.string(), inProcess);
        place->second = *convert::OwnReaderFor(path.string())(bytes, convert::AvailableProcessors()).Mesh;
    }
    return place->second;
}

void Convert_Import(benchmark::State& state) {
    std::size_t triangles = 0;
    for (auto _ : state) {
        const convert::TImport model = convert::ImportModel(ObjPath().string(), nullptr);
        triangles = model.Mesh.Triangles.size();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(Convert_Import)->Unit(benchmark::kMillisecond)->MinTime(2);

// Everything after the import, the writing of the mesh file included; the
// weld is the reader's, in the import.
void Convert_OwnWork(benchmark::State& state) {
    convert::TSettings settings;
    settings.Input = ObjPath().string();
    const fs::path out = WorkDir / "out";
    std::size_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        convert::TImport model = Imported();
        state.ResumeTiming();
        const convert::TSummary summary = convert::PrepareMesh(model, settings, nullptr, [](const std::string&) {});
        convert::WriteFilesAtomically(out, {{"man", convert::MeshFileText(model.Mesh)}});
        triangles = summary.Triangles;
    }
    state.counters["triangles_written"] = static_cast<double>(triangles);
}
BENCHMARK(Convert_OwnWork)->Unit(benchmark::kMillisecond)->MinTime(2);

// The two largest parts of it alone; the weld also of the STL, which
// gives it six times the vertices.
void Convert_Weld(benchmark::State& state) {
    const fs::path path = WorkDir / (state.range(0) == 0 ? "million.stl" : "million.obj");
    for (auto _ : state) {
        state.PauseTiming();
        convert::TTriangleMesh mesh = AsRead(path);
        state.ResumeTiming();
        convert::WeldByPosition(mesh);
    }
}
BENCHMARK(Convert_Weld)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2);

void Convert_Simplify(benchmark::State& state) {
    const convert::TTriangleMesh& welded = Imported().Mesh;
    for (auto _ : state) {
        state.PauseTiming();
        convert::TTriangleMesh mesh = welded;
        state.ResumeTiming();
        convert::SimplifyToFit(mesh, kMaxMeshVertices, "torus", nullptr);
    }
}
BENCHMARK(Convert_Simplify)->Unit(benchmark::kMillisecond)->MinTime(2);

// The turns on the torus in the viewer's axes, as the conversion takes
// it: its bounding box, its volume and its silhouettes.
void Convert_Turn(benchmark::State& state) {
    convert::TTriangleMesh mesh = Imported().Mesh;
    convert::RotateToViewer(mesh, convert::FormatConvention(ObjPath().string(), "").Frame);
    for (auto _ : state) {
        const convert::TBox box = convert::BoundingBox(mesh);
        benchmark::DoNotOptimize(convert::TurnRightSideOut(mesh, box));
        const bool turned = convert::FaceFlatModelToViewer(mesh, box) || convert::TurnBroadSideToViewer(mesh, box);
        benchmark::DoNotOptimize(turned);
    }
}
BENCHMARK(Convert_Turn)->Unit(benchmark::kMillisecond)->MinTime(1);

// The unused vertices dropped where an eighth of the torus's triangles
// are left, as simplifying it leaves them.
void Convert_DropUnused(benchmark::State& state) {
    convert::TTriangleMesh eighth;
    eighth.Positions = Imported().Mesh.Positions;
    for (std::size_t i = 0; i < Imported().Mesh.Triangles.size(); i += 8)
        eighth.Triangles.push_back(Imported().Mesh.Triangles[i]);
    for (auto _ : state) {
        state.PauseTiming();
        convert::TTriangleMesh mesh = eighth;
        state.ResumeTiming();
        convert::DropUnusedVertices(mesh);
    }
}
BENCHMARK(Convert_DropUnused)->Unit(benchmark::kMillisecond)->MinTime(1);

// The mesh file's text of the torus as simplified to fit.
void Convert_MeshText(benchmark::State& state) {
    convert::TTriangleMesh mesh = Imported().Mesh;
    convert::SimplifyToFit(mesh, kMaxMeshVertices, "torus", nullptr);
    for (auto _ : state) benchmark::DoNotOptimize(convert::MeshFileText(mesh));
    state.counters["vertices"] = static_cast<double>(mesh.Positions.size());
}
BENCHMARK(Convert_MeshText)->Unit(benchmark::kMillisecond)->MinTime(1);

// Our readers and assimp's on the same torus in the three formats, in this
// process: the file already in memory for ours, read from the disk cache
// for assimp's.
const char* const kFormats[] = {".stl", ".obj", ".ply"};

// The OBJ is ObjPath().
fs::path ModelPath(int format) { return WorkDir / (std::string("million") + kFormats[format]); }

void Read_Ours(benchmark::State& state) {
    const std::string path = ModelPath(static_cast<int>(state.range(0))).string();
    convert::TReaderLimits inProcess;
    const std::string bytes = convert::ReadRegularFile(path, inProcess);
    std::size_t triangles = 0;
    for (auto _ : state) {
        const convert::TOwnReading reading = convert::OwnReaderFor(path)(bytes, convert::AvailableProcessors());
        if (!reading.Mesh) {
            state.SkipWithError(reading.Refusal.c_str());
            return;
        }
        triangles = reading.Mesh->Triangles.size();
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(Read_Ours)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void Read_Assimp(benchmark::State& state) {
    const std::string path = ModelPath(static_cast<int>(state.range(0))).string();
    for (auto _ : state) {
        convert::TReaderLimits inProcess;
        benchmark::DoNotOptimize(convert::ReadWithAssimp(path, inProcess, nullptr));
    }
}
BENCHMARK(Read_Assimp)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (const std::optional<int> status = convert::ServeAsReader(argc, argv)) return *status;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    char pattern[] = "/tmp/spinview-convert-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::fprintf(stderr, "cannot create a work folder\n");
        return 1;
    }
    WorkDir = pattern;
    bench::WriteObj(ObjPath().string(), kMillion);
    bench::WriteStl(ModelPath(0).string(), kMillion);
    bench::WritePly(ModelPath(2).string(), kMillion);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(WorkDir);
    return 0;
}
