// The normals' computations on the full torus, next to a plain scalar
// single-precision loop as the yardstick of the same run. They need no
// window system, so that normals_bench measures them on every processor,
// also under an emulator.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "FaceNormalsWide.h"
#include "mesh/FaceNormalExtended.h"
#include "mesh/Mesh.h"
#include "torus.h"

namespace {

// The full torus as our loader reads it from its file, made once.
const TGLMesh1& FullTorus() {
    static const TGLMesh1 torus = [] {
        std::string path = (std::filesystem::temp_directory_path() / "spinview-normals-XXXXXX").string();
        const int fd = mkstemp(path.data());
        if (fd < 0) throw std::runtime_error("cannot create " + path);
        close(fd);
        const struct Removed {
            const std::string& path;
            ~Removed() {
                std::error_code ignored;
                std::filesystem::remove(path, ignored);
            }
        } removed{path};
        bench::WriteMan(path, bench::kFullTorus);
        TGLMesh1 mesh;
        mesh.LoadFromFile(path);
        return mesh;
    }();
    return torus;
}

// The given computation over and over on a copy of the torus, reported as
// the time per face.
template <class Compute>
void MeasureNormals(benchmark::State& state, Compute&& compute) {
    TGLMesh1 mesh = FullTorus();
    for (auto _ : state) {
        compute(mesh);
        benchmark::DoNotOptimize(mesh.Vertices.data());
        benchmark::DoNotOptimize(mesh.Faces.data());
    }
    state.counters["per_face"] = benchmark::Counter(static_cast<double>(mesh.Faces.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void Normals(benchmark::State& state) {
    MeasureNormals(state, [](TGLMesh1& mesh) {
        mesh.ComputeFaceNormals();
        mesh.ComputeVertexNormals();
    });
}

// The two parts of the above, each alone.
void Normals_Faces(benchmark::State& state) {
    MeasureNormals(state, [](TGLMesh1& mesh) { mesh.ComputeFaceNormals(); });
}

void Normals_Vertices(benchmark::State& state) {
    MeasureNormals(state, [](TGLMesh1& mesh) { mesh.ComputeVertexNormals(); });
}

// The one-face path alone, as on a processor without a wide path.
void Normals_Faces_OneAtATime(benchmark::State& state) {
    UseWideFaceNormals(false);
    MeasureNormals(state, [](TGLMesh1& mesh) { mesh.ComputeFaceNormals(); });
    UseWideFaceNormals(true);
}

// A face normal by the given evaluation of the definition, for every face:
// what the faster paths fall back on for the rare faces they hand on.
template <void (*Evaluate)(const TVector3&, const TVector3&, const TVector3&, TVector3&)>
void EvaluateEveryFace(benchmark::State& state) {
    MeasureNormals(state, [](TGLMesh1& mesh) {
        for (TMeshFace& face : mesh.Faces)
            Evaluate(mesh.Vertices[face.Corners[0]].Position, mesh.Vertices[face.Corners[1]].Position,
                     mesh.Vertices[face.Corners[2]].Position, face.Normal);
    });
}

// By the x87 unit on x86, in integers elsewhere; and in integers.
void Normals_Definition(benchmark::State& state) { EvaluateEveryFace<FaceNormalExtended>(state); }
void Normals_DefinitionInIntegers(benchmark::State& state) { EvaluateEveryFace<FaceNormalSoft>(state); }

// The floor of this machine for face normals: the same cross product,
// root and division in plain single precision, exactness aside.
void Normals_PlainSingle(benchmark::State& state) {
    MeasureNormals(state, [](TGLMesh1& mesh) {
        for (TMeshFace& face : mesh.Faces) {
            const TVector3& A = mesh.Vertices[face.Corners[0]].Position;
            const TVector3& B = mesh.Vertices[face.Corners[1]].Position;
            const TVector3& C = mesh.Vertices[face.Corners[2]].Position;
            const float ux = A[0] - B[0], uy = A[1] - B[1], uz = A[2] - B[2];
            const float vx = B[0] - C[0], vy = B[1] - C[1], vz = B[2] - C[2];
            const float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            face.Normal = len == 0 ? TVector3{0, 0, 0} : TVector3{nx / len, ny / len, nz / len};
        }
    });
}

}  // namespace

BENCHMARK(Normals)->Unit(benchmark::kMicrosecond);
BENCHMARK(Normals_Faces)->Unit(benchmark::kMicrosecond);
BENCHMARK(Normals_Vertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(Normals_Faces_OneAtATime)->Unit(benchmark::kMicrosecond);
BENCHMARK(Normals_Definition)->Unit(benchmark::kMicrosecond);
BENCHMARK(Normals_DefinitionInIntegers)->Unit(benchmark::kMicrosecond);
BENCHMARK(Normals_PlainSingle)->Unit(benchmark::kMicrosecond);
