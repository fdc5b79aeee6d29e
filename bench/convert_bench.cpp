// The converter's own work against assimp's import, on an OBJ of 1,000,000
// triangles written at run time: welding, turning, simplifying, fitting
// and writing the mesh should take at most half as long as the import.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "Import.h"
#include "Output.h"
#include "Prepare.h"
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

const convert::TImport& Imported() {
    static const convert::TImport model = convert::ImportModel(ObjPath().string(), nullptr);
    return model;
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

// Everything after the import, the writing of the mesh file included.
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
        convert::WriteFilesAtomically(out, {{"man", MeshText(model.Mesh.Positions, model.Mesh.Triangles)}});
        triangles = summary.Triangles;
    }
    state.counters["triangles_written"] = static_cast<double>(triangles);
}
BENCHMARK(Convert_OwnWork)->Unit(benchmark::kMillisecond)->MinTime(2);

// The two largest parts of it alone.
void Convert_Weld(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        convert::TTriangleMesh mesh = Imported().Mesh;
        state.ResumeTiming();
        convert::WeldByPosition(mesh);
    }
}
BENCHMARK(Convert_Weld)->Unit(benchmark::kMillisecond)->MinTime(2);

void Convert_Simplify(benchmark::State& state) {
    convert::TTriangleMesh welded = Imported().Mesh;
    convert::WeldByPosition(welded);
    for (auto _ : state) {
        state.PauseTiming();
        convert::TTriangleMesh mesh = welded;
        state.ResumeTiming();
        convert::SimplifyToFit(mesh, kMaxMeshVertices, "torus", nullptr);
    }
}
BENCHMARK(Convert_Simplify)->Unit(benchmark::kMillisecond)->MinTime(2);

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
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(WorkDir);
    return 0;
}
