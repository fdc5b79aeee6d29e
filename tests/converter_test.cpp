// The converter's stages on small meshes made here, and the whole
// conversion on small files: what it writes, and what it refuses.
#include <QColor>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>

#include "case_name.h"
#include "converter/Convert.h"
#include "converter/Workers.h"
#include "mesh/Mesh.h"

using namespace convert;

namespace {

// A folder of its own, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "spinview-convert-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Write(const std::string& name, const std::string& text) const {
        std::ofstream(path_ / name, std::ios::binary) << text;
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A cube of side 2 about the origin, faces counter-clockwise seen from
// outside, its corners split per face as exporters write them for normals.
TTriangleMesh SplitCube() {
    TTriangleMesh mesh;
    const auto face = [&](TPosition a, TPosition b, TPosition c, TPosition d) {
        const auto base = static_cast<std::uint32_t>(mesh.Positions.size());
        mesh.Positions.insert(mesh.Positions.end(), {a, b, c, d});
        mesh.Triangles.push_back({base, base + 1, base + 2});
        mesh.Triangles.push_back({base, base + 2, base + 3});
    };
    face({-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1});      // +z
    face({-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1});  // -z
    face({1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1});      // +x
    face({-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1});  // -x
    face({-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1});      // +y
    face({-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1});  // -y
    return mesh;
}

double SignedVolume(const TTriangleMesh& mesh) {
    double volume = 0;
    for (const TTriangle& t : mesh.Triangles) {
        const TPosition &a = mesh.Positions[t[0]], &b = mesh.Positions[t[1]], &c = mesh.Positions[t[2]];
        volume += (double{a[0]} * (double{b[1]} * c[2] - double{b[2]} * c[1]) -
                   double{a[1]} * (double{b[0]} * c[2] - double{b[2]} * c[0]) +
                   double{a[2]} * (double{b[0]} * c[1] - double{b[1]} * c[0])) /
                  6;
    }
    return volume;
}

// The unit normal direction of a triangle, (b - a) x (c - a).
std::array<double, 3> Facing(const TTriangleMesh& mesh, const TTriangle& t) {
    const TPosition &a = mesh.Positions[t[0]], &b = mesh.Positions[t[1]], &c = mesh.Positions[t[2]];
    const std::array<double, 3> u{double{b[0]} - a[0], double{b[1]} - a[1], double{b[2]} - a[2]};
    const std::array<double, 3> v{double{c[0]} - a[0], double{c[1]} - a[1], double{c[2]} - a[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// A torus of rings x segments vertices, shared along the grid: closed.
TTriangleMesh Torus(int rings, int segments) {
    TTriangleMesh mesh;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const double u = 2 * std::numbers::pi * i / rings, v = 2 * std::numbers::pi * j / segments;
            const double r = 2.5 + std::cos(v);
            mesh.Positions.push_back({static_cast<float>(r * std::cos(u)), static_cast<float>(r * std::sin(u)),
                                      static_cast<float>(std::sin(v))});
        }
    const auto at = [&](int i, int j) { return static_cast<std::uint32_t>(i % rings * segments + j % segments); };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            mesh.Triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.Triangles.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    return mesh;
}

using TBits = std::array<std::uint32_t, 3>;

// The positions as bits, so that -0 and 0 differ.
std::vector<TBits> PositionBits(const TTriangleMesh& mesh) {
    std::vector<TBits> bits;
    for (const TPosition& p : mesh.Positions) bits.push_back(std::bit_cast<TBits>(p));
    return bits;
}

// ---------------------------------------------------------------------------
// Welding

TEST(Weld, JoinsCornersThatShareAPosition) {
    TTriangleMesh mesh = SplitCube();
    const TWeldReport report = WeldByPosition(mesh);
    EXPECT_EQ(report.VerticesBefore, 24u);
    EXPECT_EQ(report.VerticesAfter, 8u);
    EXPECT_EQ(report.DegenerateDropped, 0u);
    EXPECT_EQ(mesh.Positions.size(), 8u);
    EXPECT_EQ(mesh.Triangles.size(), 12u);
    EXPECT_TRUE(IsClosed(mesh));
    EXPECT_NEAR(SignedVolume(mesh), 8.0, 1e-9);
}

TEST(Weld, TreatsMinusZeroAsZeroAndDropsWhatCollapses) {
    TTriangleMesh mesh;
    mesh.Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0f, 0, -0.0f}, {1, 0, 0}, {5, 5, 5}, {7, 7, 7}};
    // The second triangle names (0,0,0) twice once welded; vertices 5 and
    // 6 are used by nothing that stays.
    mesh.Triangles = {{0, 1, 2}, {3, 0, 5}, {3, 4, 2}};
    const TWeldReport report = WeldByPosition(mesh);
    EXPECT_EQ(report.DegenerateDropped, 1u);
    ASSERT_EQ(mesh.Triangles.size(), 2u);
    EXPECT_EQ(mesh.Positions.size(), 3u);
    EXPECT_EQ(mesh.Triangles[1], mesh.Triangles[0]);
    for (const TPosition& p : mesh.Positions)
        for (const float coordinate : p) EXPECT_FALSE(std::signbit(coordinate));
}

// The weld as one table over the whole mesh: triangles with two corners at
// one position dropped, the others' positions numbered by first use.
TTriangleMesh ReferenceWeld(const TTriangleMesh& mesh) {
    const auto bits = [&](std::uint32_t vertex) {
        TPosition p = mesh.Positions[vertex];
        for (float& coordinate : p) coordinate += 0.0f;
        return std::bit_cast<TBits>(p);
    };
    TTriangleMesh welded;
    std::map<TBits, std::uint32_t> number;
    for (const TTriangle& t : mesh.Triangles) {
        if (bits(t[0]) == bits(t[1]) || bits(t[1]) == bits(t[2]) || bits(t[2]) == bits(t[0])) continue;
        TTriangle& kept = welded.Triangles.emplace_back();
        for (int k = 0; k < 3; ++k) {
            const auto [at, added] = number.try_emplace(bits(t[k]), static_cast<std::uint32_t>(welded.Positions.size()));
            if (added) welded.Positions.push_back(std::bit_cast<TPosition>(bits(t[k])));
            kept[k] = at->second;
        }
    }
    return welded;
}

// The torus's triangles with corners of their own, as a file whose
// copies of a corner differ in their last bits cannot be welded: every
// vertex lies on a border, which the regular simplifier keeps.
TTriangleMesh Unshared(TTriangleMesh mesh) {
    TTriangleMesh soup;
    for (const TTriangle& t : mesh.Triangles) {
        const auto base = static_cast<std::uint32_t>(soup.Positions.size());
        for (const std::uint32_t corner : t) soup.Positions.push_back(mesh.Positions[corner]);
        soup.Triangles.push_back({base, base + 1, base + 2});
    }
    return soup;
}

// The same triangles in another order, so that the vertices are no longer
// first used in their own order.
TTriangleMesh Shuffled(TTriangleMesh mesh) {
    std::shuffle(mesh.Triangles.begin(), mesh.Triangles.end(), std::mt19937(11));
    return mesh;
}

// Corners drawn at random from few positions, some of them -0 and 0 of one
// another and spread over many vertices: duplicates and degenerate
// triangles throughout.
TTriangleMesh FewPositions(int triangles) {
    TTriangleMesh mesh;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> small(-4, 4);
    std::bernoulli_distribution negate(0.5);
    for (int i = 0; i < 3 * triangles; ++i) {
        TPosition p{};
        for (float& coordinate : p) coordinate = static_cast<float>(small(random)) * (negate(random) ? -1.0f : 1.0f);
        mesh.Positions.push_back(p);
    }
    for (int i = 0; i < triangles; ++i) {
        const auto base = static_cast<std::uint32_t>(3 * i);
        mesh.Triangles.push_back({base, base + 1, base + 2});
    }
    return Shuffled(std::move(mesh));
}

struct WeldCase {
    const char* name;
    TTriangleMesh mesh;
};

class Weld : public testing::TestWithParam<WeldCase> {};

TEST_P(Weld, MatchesOneTableOverTheWholeMeshForAnyNumberOfWorkers) {
    const TTriangleMesh& original = GetParam().mesh;
    const TTriangleMesh expected = ReferenceWeld(original);
    for (const std::size_t workers : {1, 2, 7}) {
        SCOPED_TRACE(workers);
        TTriangleMesh mesh = original;
        const TWeldReport report = WeldByPosition(mesh, workers);
        EXPECT_EQ(report.VerticesBefore, original.Positions.size());
        EXPECT_EQ(report.VerticesAfter, expected.Positions.size());
        EXPECT_EQ(report.DegenerateDropped, original.Triangles.size() - expected.Triangles.size());
        EXPECT_EQ(mesh.Triangles, expected.Triangles);
        EXPECT_EQ(PositionBits(mesh), PositionBits(expected));
    }
}

// Beyond a few thousand vertices the weld works in several buckets and
// runs of vertices.
INSTANTIATE_TEST_SUITE_P(Convert, Weld,
                         testing::Values(WeldCase{"SplitAtSeams", SplitCube()},
                                         WeldCase{"ManyCopiesOutOfOrder", Shuffled(Unshared(Torus(64, 64)))},
                                         WeldCase{"DuplicatesAndDegenerate", FewPositions(20000)}),
                         CaseName());

// One triangle in the plane z = 0, facing +z, placed by two nodes: as it
// is, and mirrored in x and moved 5 along it.
const char* const kMirroredInstancesGltf = R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0, 1]}],
  "nodes": [{"mesh": 0}, {"mesh": 0, "matrix": [-1,0,0,0, 0,1,0,0, 0,0,1,0, 5,0,0,1]}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                 "min": [0, 0, 0], "max": [1, 1, 0]}],
  "bufferViews": [{"buffer": 0, "byteLength": 36}],
  "buffers": [{"byteLength": 36,
               "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}]
})";

TEST(Import, PlacesEveryInstanceAndKeepsMirroredOnesFacingTheirWay) {
    TempFolder folder;
    const TImport imported = ImportModel(folder.Write("instances.gltf", kMirroredInstancesGltf).string(), nullptr);
    const TTriangleMesh& mesh = imported.Mesh;
    ASSERT_EQ(mesh.Triangles.size(), 2u);
    float lowest = 1e9f, highest = -1e9f;
    for (const TTriangle& t : mesh.Triangles) {
        EXPECT_GT(Facing(mesh, t)[2], 0);
        for (const std::uint32_t corner : t) {
            lowest = std::min(lowest, mesh.Positions[corner][0]);
            highest = std::max(highest, mesh.Positions[corner][0]);
        }
    }
    EXPECT_EQ(lowest, 0.0f);
    EXPECT_EQ(highest, 5.0f);
    EXPECT_FALSE(imported.DeclaredFrame.has_value());
}

// ---------------------------------------------------------------------------
// Orientation

struct FrameCase {
    const char* name;
    TFrame frame;
};

class Rotation : public testing::TestWithParam<FrameCase> {};

TEST_P(Rotation, BringsUpToZAndFrontToXWithoutMirroring) {
    const TFrame frame = GetParam().frame;
    TTriangleMesh mesh = SplitCube();
    const auto unit = [](TAxis axis) {
        TPosition p{0, 0, 0};
        p[axis.Index] = static_cast<float>(axis.Sign);
        return p;
    };
    mesh.Positions.push_back(unit(frame.Up));
    mesh.Positions.push_back(unit(frame.Front));
    RotateToViewer(mesh, frame);
    EXPECT_EQ(mesh.Positions[24], (TPosition{0, 0, 1}));
    EXPECT_EQ(mesh.Positions[25], (TPosition{1, 0, 0}));
    EXPECT_NEAR(SignedVolume(mesh), 8.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Convert, Rotation,
                         testing::Values(FrameCase{"YUp", FrameForUp({1, 1})}, FrameCase{"ZUp", FrameForUp({2, 1})},
                                         FrameCase{"XUp", FrameForUp({0, 1})},
                                         FrameCase{"MinusYUp", FrameForUp({1, -1})},
                                         FrameCase{"MinusZUp", FrameForUp({2, -1})},
                                         FrameCase{"MinusXUp", FrameForUp({0, -1})},
                                         FrameCase{"DeclaredZUpFrontX", TFrame{{2, 1}, {0, 1}}}),
                         CaseName());

TEST(Rotation, ConventionsOfTheCommonFormats) {
    // +Y up with the front toward +Z (OBJ, glTF); +Z up with it toward -Y (CAD).
    EXPECT_EQ(FrameForUp({1, 1}).Front, (TAxis{2, 1}));
    EXPECT_EQ(FrameForUp({2, 1}).Front, (TAxis{1, -1}));
    const TFrame declared{{0, -1}, {1, 1}};
    EXPECT_EQ(ModelFrame("part.STL", std::nullopt, std::nullopt).Up, (TAxis{2, 1}));
    EXPECT_EQ(ModelFrame("figure.obj", std::nullopt, std::nullopt).Up, (TAxis{1, 1}));
    EXPECT_EQ(ModelFrame("rig.fbx", declared, std::nullopt).Front, (TAxis{1, 1}));
    EXPECT_EQ(ModelFrame("rig.fbx", declared, TAxis{2, -1}).Up, (TAxis{2, -1}));
    EXPECT_EQ(ParseAxis("-z"), (TAxis{2, -1}));
    EXPECT_EQ(ParseAxis("y"), (TAxis{1, 1}));
    EXPECT_EQ(ParseAxis("+x"), std::nullopt);
    EXPECT_EQ(ParseAxis("w"), std::nullopt);
}

TEST(RightSideOut, TurnsAClosedMeshFacingInward) {
    TTriangleMesh mesh = SplitCube();
    WeldByPosition(mesh);
    EXPECT_FALSE(TurnRightSideOut(mesh));
    ReverseWinding(mesh);
    ASSERT_LT(SignedVolume(mesh), 0);
    EXPECT_TRUE(TurnRightSideOut(mesh));
    EXPECT_NEAR(SignedVolume(mesh), 8.0, 1e-9);
}

TEST(RightSideOut, LeavesOpenOrUnweldedMeshesAlone) {
    // Without its last face the cube is open; unwelded, no edge is shared.
    TTriangleMesh open = SplitCube();
    WeldByPosition(open);
    open.Triangles.pop_back();
    ReverseWinding(open);
    EXPECT_FALSE(IsClosed(open));
    EXPECT_FALSE(TurnRightSideOut(open));
    TTriangleMesh unwelded = SplitCube();
    ReverseWinding(unwelded);
    EXPECT_FALSE(TurnRightSideOut(unwelded));
}

struct FlatCase {
    const char* name;
    TPosition normal;  // the side the quad shows
    bool turned;
};

class FlatModel : public testing::TestWithParam<FlatCase> {};

TEST_P(FlatModel, EndsFacingTheViewer) {
    const FlatCase& c = GetParam();
    // A 4 x 2 quad, 0.01 thick through a tilted corner, showing its normal.
    const int thin = static_cast<int>(std::find_if(c.normal.begin(), c.normal.end(), [](float v) { return v != 0; }) -
                                      c.normal.begin());
    const int wide = (thin + 1) % 3, tall = (thin + 2) % 3;
    TTriangleMesh mesh;
    for (const auto& [w, h] : std::array<std::array<float, 2>, 4>{{{-2, -1}, {2, -1}, {2, 1}, {-2, 1}}}) {
        TPosition p{};
        p[wide] = w;
        p[tall] = h;
        p[thin] = w == 2 && h == 1 ? 0.01f : 0.0f;
        mesh.Positions.push_back(p);
    }
    mesh.Triangles = {{0, 1, 2}, {0, 2, 3}};
    if (Facing(mesh, mesh.Triangles[0])[thin] * c.normal[thin] < 0) ReverseWinding(mesh);
    EXPECT_EQ(FaceFlatModelToViewer(mesh), c.turned);
    for (const TTriangle& t : mesh.Triangles) EXPECT_GT(Facing(mesh, t)[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Convert, FlatModel,
                         testing::Values(FlatCase{"FacingTheViewer", {1, 0, 0}, false},
                                         FlatCase{"FacingAway", {-1, 0, 0}, true},
                                         FlatCase{"SeenEdgeOnFromTheSide", {0, 1, 0}, true},
                                         FlatCase{"LyingFaceUp", {0, 0, 1}, true},
                                         FlatCase{"LyingFaceDown", {0, 0, -1}, true}),
                         CaseName());

TEST(FlatModel, LeavesSolidsAndUprightReliefsAsTheyAre) {
    TTriangleMesh cube = SplitCube();
    const TTriangleMesh before = cube;
    EXPECT_FALSE(FaceFlatModelToViewer(cube));
    EXPECT_EQ(cube.Positions, before.Positions);
}

// ---------------------------------------------------------------------------
// Fitting and simplifying

TEST(Fit, CentresTheBoxAndPutsTheFarthestVertexAtTheRadius) {
    for (const double radius : {kViewRadius, 0.25}) {
        TTriangleMesh mesh = SplitCube();
        for (TPosition& p : mesh.Positions) p = {p[0] * 3 + 100, p[1] + 20, p[2] * 0.5f - 7};
        FitToView(mesh, radius);
        std::array<float, 3> lowest{}, highest{};
        double farthest = 0;
        for (const TPosition& p : mesh.Positions) {
            for (int i = 0; i < 3; ++i) {
                lowest[i] = std::min(lowest[i], p[i]);
                highest[i] = std::max(highest[i], p[i]);
            }
            farthest = std::max(farthest, std::hypot(double{p[0]}, double{p[1]}, double{p[2]}));
        }
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(lowest[i], -highest[i]);
        EXPECT_NEAR(farthest, radius, radius * 1e-6);
        // Proportions stay: x was three times y.
        EXPECT_FLOAT_EQ(highest[0], 3 * highest[1]);
    }
}

TEST(Simplify, LeavesAMeshThatFitsAlone) {
    TTriangleMesh mesh = Torus(16, 8);
    EXPECT_EQ(SimplifyToFit(mesh, kMaxMeshVertices, "torus", nullptr), std::nullopt);
    EXPECT_EQ(mesh.Positions.size(), 128u);
}

struct SimplifyCase {
    const char* name;
    TTriangleMesh mesh;
    std::size_t maxVertices;
    bool sloppy;
};

class Simplify : public testing::TestWithParam<SimplifyCase> {};

TEST_P(Simplify, EndsAtOrBelowTheLimitAndTheWriterTakesIt) {
    TTriangleMesh mesh = GetParam().mesh;
    const std::size_t vertices = mesh.Positions.size(), triangles = mesh.Triangles.size();
    const std::optional<TSimplifyReport> report = SimplifyToFit(mesh, GetParam().maxVertices, "model", nullptr);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->VerticesBefore, vertices);
    EXPECT_EQ(report->TrianglesBefore, triangles);
    EXPECT_EQ(report->VerticesAfter, mesh.Positions.size());
    EXPECT_EQ(report->TrianglesAfter, mesh.Triangles.size());
    EXPECT_LE(mesh.Positions.size(), GetParam().maxVertices);
    // Not far below either: the target follows what was asked.
    EXPECT_GT(mesh.Positions.size(), GetParam().maxVertices / 2);
    EXPECT_EQ(report->Sloppy, GetParam().sloppy);
    EXPECT_GE(report->RelativeError, 0);
    EXPECT_NO_THROW(MeshText(mesh.Positions, mesh.Triangles));
}

// Large triangles scattered at random, on which the sloppy simplifier's
// target leaps from keeping much to keeping nothing.
TTriangleMesh Scattered(int count) {
    TTriangleMesh mesh;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-10, 10);
    for (int i = 0; i < count; ++i) {
        const auto base = static_cast<std::uint32_t>(mesh.Positions.size());
        for (int k = 0; k < 3; ++k)
            mesh.Positions.push_back({coordinate(random), coordinate(random), coordinate(random)});
        mesh.Triangles.push_back({base, base + 1, base + 2});
    }
    return mesh;
}

INSTANTIATE_TEST_SUITE_P(Convert, Simplify,
                         testing::Values(SimplifyCase{"BeyondTheIndexRange", Torus(320, 256), kMaxMeshVertices, false},
                                         SimplifyCase{"ToAskedLimit", Torus(64, 64), 1000, false},
                                         SimplifyCase{"StalledFallsBackToSloppy", Unshared(Torus(64, 64)), 3000, true},
                                         SimplifyCase{"SloppyOvershootIsBisected", Scattered(4000), 3000, true}),
                         CaseName());

// Parts of 1,024 triangles: the torus's 32,768 make 32 of them, and the
// parts do most of the work before the passes over the whole.
TEST(Simplify, InPartsTheSameMeshForAnyNumberOfWorkersAndStillClosed) {
    const TTriangleMesh torus = Torus(128, 128);
    std::optional<TTriangleMesh> first;
    for (const std::size_t workers : {1, 2, 7}) {
        SCOPED_TRACE(workers);
        TTriangleMesh mesh = torus;
        const std::optional<TSimplifyReport> report =
            SimplifyToFit(mesh, 2000, "torus", nullptr, TSimplifyPlan{.Workers = workers, .TrianglesPerPart = 1024});
        ASSERT_TRUE(report.has_value());
        EXPECT_FALSE(report->Sloppy);
        EXPECT_LE(mesh.Positions.size(), 2000u);
        EXPECT_GT(mesh.Positions.size(), 1000u);
        EXPECT_TRUE(IsClosed(mesh));
        if (!first) {
            first = mesh;
            continue;
        }
        EXPECT_EQ(mesh.Triangles, first->Triangles);
        EXPECT_EQ(PositionBits(mesh), PositionBits(*first));
    }
}

// ---------------------------------------------------------------------------
// Workers

TEST(Workers, CallEachIndexOnceAndRethrowWhatACallThrew) {
    std::vector<std::atomic<int>> calls(1000);
    ForEachIndex(calls.size(), 7, [&](std::size_t i) { ++calls[i]; });
    EXPECT_TRUE(std::all_of(calls.begin(), calls.end(), [](const std::atomic<int>& n) { return n == 1; }));

    try {
        ForEachIndex(1000, 7, [](std::size_t i) {
            if (i == 500) throw EConvertError("model", "failed");
        });
        FAIL() << "nothing was thrown";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.File, "model");
        EXPECT_STREQ(error.what(), "failed");
    }
}

// ---------------------------------------------------------------------------
// Textures

TEST(Texture, SidesAreTheNearestPowersOfTwoWithinTheDriversRange) {
    EXPECT_EQ(TextureSize(1, 1), (std::array<int, 2>{4, 4}));
    EXPECT_EQ(TextureSize(300, 700), (std::array<int, 2>{256, 512}));
    EXPECT_EQ(TextureSize(96, 100), (std::array<int, 2>{128, 128}));  // 96 lies halfway: up
    EXPECT_EQ(TextureSize(95, 256), (std::array<int, 2>{64, 256}));
    EXPECT_EQ(TextureSize(5000, 1025), (std::array<int, 2>{1024, 1024}));
}

TEST(Texture, ImageBecomesABottomUpBitmapOfThoseSides) {
    TempFolder folder;
    // Red above, blue below; 6 x 10 becomes 8 x 8.
    QImage image(6, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) image.setPixelColor(x, y, Qt::red);
    const std::string path = (folder.Path() / "picture.png").string();
    ASSERT_TRUE(image.save(QString::fromStdString(path)));
    const std::string bitmap = TextureBitmap(path);
    ASSERT_EQ(bitmap.size(), 54u + 8 * 8 * 3);
    EXPECT_EQ(bitmap.substr(0, 2), "BM");
    EXPECT_EQ(bitmap[18], 8);
    EXPECT_EQ(bitmap[22], 8);
    // The first row stored is the bottom one, blue, as blue, green, red.
    EXPECT_EQ(bitmap.substr(54, 3), std::string("\xff\x00\x00", 3));
    EXPECT_EQ(bitmap.substr(54 + 7 * 8 * 3, 3), std::string("\x00\x00\xff", 3));
}

// ---------------------------------------------------------------------------
// Writing

TEST(Output, ReplacesFilesWholeAndLeavesNothingBehind) {
    TempFolder folder;
    folder.Write("man", "old");
    WriteFilesAtomically(folder.Path(), {{"textyr1.bmp", "bitmap"}, {"man", "new"}});
    EXPECT_EQ(Read(folder.Path() / "man"), "new");
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"man", "textyr1.bmp"}));
    const auto permissions = std::filesystem::status(folder.Path() / "man").permissions();
    EXPECT_NE(permissions & std::filesystem::perms::others_read, std::filesystem::perms::none);
}

TEST(Output, FailedWriteKeepsTheOldFiles) {
    TempFolder folder;
    folder.Write("man", "old");
    EXPECT_THROW(WriteFilesAtomically(folder.Path(), {{"man", "new"}, {"no-such-folder/textyr1.bmp", "x"}}),
                 EConvertError);
    EXPECT_EQ(Read(folder.Path() / "man"), "old");
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"man"}));
}

TEST(Output, FailedRenameSaysWhatWasAlreadyReplaced) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "man" / "in-the-way");
    try {
        WriteFilesAtomically(folder.Path(), {{"textyr1.bmp", "bitmap"}, {"man", "new"}});
        FAIL() << "a folder in place of man was replaced";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.File, (folder.Path() / "man").string());
        EXPECT_NE(std::string(error.what()).find("already replaced: textyr1.bmp"), std::string::npos) << error.what();
    }
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"man", "textyr1.bmp"}));
}

// ---------------------------------------------------------------------------
// The whole conversion

const char* const kTetrahedronObj =
    "v 10 0 0\nv 0 10 0\nv 0 0 10\nv 0 0 0\n"
    "f 1 2 3\nf 1 4 2\nf 2 4 3\nf 3 4 1\n";

TEST(Conversion, WritesAMeshTheViewerLoadsAndTheBundledBitmaps) {
    TempFolder folder;
    TSettings settings;
    settings.Input = folder.Write("tetra.obj", kTetrahedronObj).string();
    settings.OutputDir = (folder.Path() / "out").string();
    std::vector<std::string> notices;
    const TSummary summary = Convert(settings, nullptr, [&](const std::string& line) { notices.push_back(line); });
    EXPECT_EQ(summary.Vertices, 4u);
    EXPECT_EQ(summary.Triangles, 4u);
    EXPECT_TRUE(notices.empty());
    // The file's four shared vertices are read as they are: nothing to weld.
    EXPECT_EQ(SummaryLine(summary), settings.OutputDir + "/man: 4 vertices, 4 triangles");
    EXPECT_EQ(Names(settings.OutputDir), (std::vector<std::string>{"man", "textyr1.bmp", "textyr2.bmp"}));

    TGLMesh1 mesh;
    mesh.LoadFromFile(settings.OutputDir + "/man");
    ASSERT_EQ(mesh.FaceCount, 4);
    double farthest = 0;
    for (const TMeshVertex& vertex : mesh.Vertices)
        farthest = std::max(
            farthest, std::hypot(double{vertex.Position[0]}, double{vertex.Position[1]}, double{vertex.Position[2]}));
    EXPECT_NEAR(farthest, kViewRadius, 1e-5);
}

TEST(Conversion, KeepsBitmapsThatAreThereAndTurnsAnInsideOutModel) {
    TempFolder folder;
    TSettings settings;
    // The tetrahedron's faces wound the other way round.
    const char* const inward = "v 10 0 0\nv 0 10 0\nv 0 0 10\nv 0 0 0\nf 1 3 2\nf 1 2 4\nf 2 3 4\nf 3 1 4\n";
    settings.Input = folder.Write("inward.obj", inward).string();
    settings.OutputDir = folder.Path().string();
    folder.Write("textyr2.bmp", "mine");
    std::vector<std::string> notices;
    const TSummary summary = Convert(settings, nullptr, [&](const std::string& line) { notices.push_back(line); });
    EXPECT_TRUE(summary.TurnedOut);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("right side out"), std::string::npos);
    EXPECT_EQ(Read(folder.Path() / "textyr2.bmp"), "mine");
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "textyr1.bmp"));
}

enum class Made { Nothing, File, Folder };

struct BadInput {
    const char* name;
    Made made;
    std::string content;
    std::string reason;  // "{input}" stands for the input's path
};

class ConversionRefuses : public testing::TestWithParam<BadInput> {};

TEST_P(ConversionRefuses, WithOneLineNamingTheFileAndWritesNothing) {
    const BadInput& c = GetParam();
    TempFolder folder;
    TSettings settings;
    // The reader picks its format by the name's ending.
    settings.Input = (folder.Path() / (std::string(c.name) == "Unsupported" ? "input.xyz" : "input.obj")).string();
    if (c.made == Made::File) folder.Write(std::filesystem::path(settings.Input).filename(), c.content);
    if (c.made == Made::Folder) std::filesystem::create_directory(settings.Input);
    settings.OutputDir = (folder.Path() / "out").string();
    std::string reason = c.reason;
    if (const std::size_t at = reason.find("{input}"); at != std::string::npos) reason.replace(at, 7, settings.Input);
    try {
        Convert(settings, nullptr, [](const std::string&) {});
        FAIL() << "converted";
    } catch (const EConvertError& error) {
        EXPECT_EQ(ErrorLine(error), "spinview-convert: " + settings.Input + ": " + reason);
    }
    EXPECT_FALSE(std::filesystem::exists(settings.OutputDir));
}

INSTANTIATE_TEST_SUITE_P(
    Convert, ConversionRefuses,
    testing::Values(BadInput{"Missing", Made::Nothing, "", "No such file or directory"},
                    BadInput{"Folder", Made::Folder, "", "is a folder, not a model file"},
                    BadInput{"Empty", Made::File, "", "is empty"},
                    BadInput{"Unsupported", Made::File, "just some words\n",
                             "No suitable reader found for the file format of file \"{input}\"."},
                    BadInput{"LinesAndPointsOnly", Made::File, "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\np 3\n",
                             "the model holds no triangles"},
                    BadInput{"IndexOutOfRange", Made::File, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n",
                             "OBJ: vertex index out of range"},
                    BadInput{"InfiniteCoordinate", Made::File, "v 1e39 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
                             "the model has coordinates that are not finite numbers"},
                    BadInput{"OnlyDegenerate", Made::File, "v 1 1 1\nv 1 1 1\nv 1 1 1\nf 1 2 3\n",
                             "the model holds only degenerate triangles"}),
    CaseName());

}  // namespace
