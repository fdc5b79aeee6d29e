// The converter's stages on small meshes made here, and the whole
// conversion on small files: what it writes, and what it refuses.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include "Import.h"
#include "Output.h"
#include "OwnReaders.h"
#include "Prepare.h"
#include "Simplify.h"
#include "SimplifyParts.h"
#include "Texture.h"
#include "Weld.h"
#include "assets/SphereMaps.h"
#include "case_name.h"
#include "converter/Convert.h"
#include "mesh/Mesh.h"

using namespace convert;

namespace {

// A folder of its own, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "spinview-convert-XXXXXX").string();
        // mkdtemp replaces the six X in place and creates the folder under that name, so it needs
        // a buffer it may write to, not a literal.
        path_ = ::mkdtemp(pattern.data());
    }
    // Runs also when an ASSERT leaves the test early, as that is a plain return, and takes
    // whatever the test or the converter has put into the folder.
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Write(const std::string& name, const std::string& text) const {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // content is on file before the path goes to a reader.
        std::ofstream(path_ / name, std::ios::binary) << text;
        return path_ / name;
    }

private:
    std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string, so a comparison with expected content
// fails instead of throwing.
std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The folder's own order is unspecified, hence the sort. As the listing takes in whatever lies
// there, comparing it with an exact list also shows temporary files left behind.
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
        // Taken before the four corners are added, so that it is the number of the first. Six
        // faces give 24 vertices and 12 triangles. The order matters to others: AddBox keeps it,
        // and a later test counts on +z being the first face.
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

// Adds up the signed volumes of the tetrahedra that the triangles form with the origin, a
// determinant over 6 for each. A closed mesh facing outward gives a positive sum and one facing
// inward a negative: for the cube 12 triangles of 2/3 make 8, and -8 once its winding is reversed.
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
    // The result is not scaled to length 1: it is twice the triangle's area long. The tests read
    // the sign of one component, so this does not matter to them. The coordinates become double
    // before they are subtracted, which spares the rounding of float.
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
            // The tube has radius 1 around a circle of radius 2.5, so the distance from the axis
            // stays between 1.5 and 3.5 and no ring touches another.
            const double u = 2 * std::numbers::pi * i / rings, v = 2 * std::numbers::pi * j / segments;
            const double r = 2.5 + std::cos(v);
            mesh.Positions.push_back({static_cast<float>(r * std::cos(u)), static_cast<float>(r * std::sin(u)),
                                      static_cast<float>(std::sin(v))});
        }
    // The remainders lead the last ring and segment back to the first, which closes the surface
    // without doubled vertices. In a 16 x 8 torus the corner (16, 3) is vertex 3 again; the mesh
    // has 128 vertices and 256 triangles.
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
    // The weld edits the mesh in place and returns the counts. Each cube corner occurs in three
    // faces, so 24 vertices become 8, and no triangle has two corners at one place.
    const TWeldReport report = WeldByPosition(mesh);
    EXPECT_EQ(report.VerticesBefore, 24u);
    EXPECT_EQ(report.VerticesAfter, 8u);
    EXPECT_EQ(report.DegenerateDropped, 0u);
    EXPECT_EQ(mesh.Positions.size(), 8u);
    EXPECT_EQ(mesh.Triangles.size(), 12u);
    // Faces meet along shared vertex numbers only after the weld; before it each face of the cube
    // stands alone.
    EXPECT_TRUE(IsClosed(mesh));
    EXPECT_NEAR(SignedVolume(mesh), 8.0, 1e-9);
}

TEST(Weld, LeavesAMeshWithANonFiniteCoordinateAsItIs) {
    // Two equal NaN corners would be joined, and the triangle dropped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    TTriangleMesh mesh;
    // Vertices 0 and 4 are finite and equal, and joining them would make the second triangle
    // degenerate. The counts expected below show that one bad coordinate holds back the weld of
    // the whole mesh, not just that of its own vertex.
    mesh.Positions = {{0, 0, 0}, {nan, 0, 0}, {nan, 0, 0}, {1, 1, 1}, {0, 0, 0}};
    mesh.Triangles = {{0, 1, 2}, {3, 4, 0}};
    const TTriangleMesh before = mesh;
    const TWeldReport report = WeldByPosition(mesh);
    EXPECT_EQ(report.VerticesAfter, report.VerticesBefore);
    EXPECT_EQ(report.DegenerateDropped, 0u);
    EXPECT_EQ(mesh.Triangles, before.Triangles);
    // Only the sizes are compared: NaN is unequal to itself, so comparing the positions would fail
    // even for an untouched mesh.
    EXPECT_EQ(mesh.Positions.size(), before.Positions.size());
}

TEST(Weld, TreatsMinusZeroAsZeroAndDropsWhatCollapses) {
    TTriangleMesh mesh;
    // Vertex 3 is vertex 0 written with minus signs and vertex 4 repeats vertex 1. The third
    // triangle therefore becomes the same as the first.
    mesh.Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0f, 0, -0.0f}, {1, 0, 0}, {5, 5, 5}, {7, 7, 7}};
    // The second triangle names (0,0,0) twice once welded; vertices 5 and
    // 6 are used by nothing that stays.
    mesh.Triangles = {{0, 1, 2}, {3, 0, 5}, {3, 4, 2}};
    const TWeldReport report = WeldByPosition(mesh);
    EXPECT_EQ(report.DegenerateDropped, 1u);
    ASSERT_EQ(mesh.Triangles.size(), 2u);
    EXPECT_EQ(mesh.Positions.size(), 3u);
    // Equal triangles are both kept: the weld joins vertices and drops triangles that collapse,
    // but does not look for repeated ones.
    EXPECT_EQ(mesh.Triangles[1], mesh.Triangles[0]);
    for (const TPosition& p : mesh.Positions)
        for (const float coordinate : p) EXPECT_FALSE(std::signbit(coordinate));
}

// The weld as one table over the whole mesh: triangles with two corners at
// one position dropped, the others' positions numbered by first use.
TTriangleMesh ReferenceWeld(const TTriangleMesh& mesh) {
    const auto bits = [&](std::uint32_t vertex) {
        TPosition p = mesh.Positions[vertex];
        // Adding +0 turns -0 into +0 and leaves other numbers as they are. The bits can then serve
        // as a key that treats the two zeros as one.
        for (float& coordinate : p) coordinate += 0.0f;
        return std::bit_cast<TBits>(p);
    };
    TTriangleMesh welded;
    std::map<TBits, std::uint32_t> number;
    for (const TTriangle& t : mesh.Triangles) {
        // Comes before the numbering, so that the corners of a dropped triangle take no number and
        // leave no position behind.
        if (bits(t[0]) == bits(t[1]) || bits(t[1]) == bits(t[2]) || bits(t[2]) == bits(t[0])) continue;
        // The reference stays valid through the loop below, which adds to the positions and not to
        // the triangles.
        TTriangle& kept = welded.Triangles.emplace_back();
        for (int k = 0; k < 3; ++k) {
            // The number offered is the count of positions so far, and it is taken only if the key
            // is new; a known position keeps its first number.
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
    // Three new vertices for each triangle: the 8,192 triangles of a 64 x 64 torus give 24,576
    // vertices in place of 4,096. A weld undoes this, as the copies are exact to the bit.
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
    // The generator has a fixed seed, so a failing run can be repeated with the same order.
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
        // There are nine values a coordinate can take, so at most 9 * 9 * 9 = 729 places for the
        // 60,000 corners of 20,000 triangles. Multiplying 0 by -1 gives -0, equal in value but not
        // in bits.
        for (float& coordinate : p) coordinate = static_cast<float>(small(random)) * (negate(random) ? -1.0f : 1.0f);
        mesh.Positions.push_back(p);
    }
    for (int i = 0; i < triangles; ++i) {
        const auto base = static_cast<std::uint32_t>(3 * i);
        mesh.Triangles.push_back({base, base + 1, base + 2});
    }
    // The triangles change places while the vertices stay, so the numbering by first use differs
    // from the order in which the vertices are stored.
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
    // The numbering must not depend on how the work is shared out: one worker, an even split and a
    // count that seldom divides the data evenly have to give the same bits.
    for (const std::size_t workers : {1, 2, 7}) {
        SCOPED_TRACE(workers);
        // A fresh copy for each count, since the weld changes its argument; without it the second
        // round would weld a mesh already welded.
        TTriangleMesh mesh = original;
        const TWeldReport report = WeldByPosition(mesh, workers);
        EXPECT_EQ(report.VerticesBefore, original.Positions.size());
        EXPECT_EQ(report.VerticesAfter, expected.Positions.size());
        EXPECT_EQ(report.DegenerateDropped, original.Triangles.size() - expected.Triangles.size());
        // Compares the vertex numbers themselves, so the order of first use is part of what the
        // weld promises, not just an equal shape.
        EXPECT_EQ(mesh.Triangles, expected.Triangles);
        EXPECT_EQ(PositionBits(mesh), PositionBits(expected));
    }
}

// Beyond a few thousand vertices the weld works in several buckets and
// runs of vertices.
INSTANTIATE_TEST_SUITE_P(Convert, Weld,
                         testing::Values(WeldCase{"SplitAtSeams", SplitCube()},
                                         WeldCase{"ManyCopiesOutOfOrder", Shuffled(Unshared(Torus(64, 64)))},
                                         WeldCase{"DuplicatesAndDegenerate", FewPositions(20000)},
                                         WeldCase{"EveryCornerItsOwnVertex", Unshared(Torus(128, 64))},
                                         WeldCase{"OwnVerticesDuplicatesAndDegenerate",
                                                  Unshared(FewPositions(20000))}),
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
        // The mirrored node's matrix has a negative determinant and turns the winding round. The
        // import has to reverse that triangle again, or its normal would point to -z.
        EXPECT_GT(Facing(mesh, t)[2], 0);
        for (const std::uint32_t corner : t) {
            lowest = std::min(lowest, mesh.Positions[corner][0]);
            highest = std::max(highest, mesh.Positions[corner][0]);
        }
    }
    EXPECT_EQ(lowest, 0.0f);
    // The second node maps x to 5 - x, so the triangle's range of 0 to 1 lands on 4 to 5. Together
    // the two instances span 0 to 5; a missed one would shorten the range.
    EXPECT_EQ(highest, 5.0f);
    EXPECT_FALSE(imported.DeclaredFrame.has_value());
}

// The reader welds what it sends: the converter gets the mesh and the
// report its own weld would give, -0 joined to 0 and the degenerate facet
// and its lone vertex dropped.
TEST(Import, SendsTheMeshWeldedAsTheConverterWouldWeldIt) {
    // Three facets make 9 corners. The first two share an edge and leave 4 places, the third names
    // the origin twice and is dropped, and with it (1, 1, 1), which nothing else uses.
    const std::string stl = "solid s\n"
                            "facet normal 0 0 1 outer loop vertex -0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet\n"
                            "facet normal 0 0 1 outer loop vertex 1 0 0 vertex 1 1 0 vertex 0 1 0 endloop endfacet\n"
                            "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 0 0 0 vertex 1 1 1 endloop endfacet\n"
                            "endsolid s\n";
    TempFolder folder;
    TImport imported = ImportModel(folder.Write("square.stl", stl).string(), nullptr);
    ASSERT_TRUE(imported.Weld.has_value());
    // The same text read here without the reader process and then welded gives the mesh to compare
    // with.
    TTriangleMesh local = *ReadStl(stl).Mesh;
    const TWeldReport expected = WeldByPosition(local);
    EXPECT_EQ(std::make_tuple(imported.Weld->VerticesBefore, imported.Weld->VerticesAfter,
                              imported.Weld->DegenerateDropped),
              std::make_tuple(std::size_t{9}, std::size_t{4}, std::size_t{1}));
    EXPECT_EQ(std::make_tuple(expected.VerticesBefore, expected.VerticesAfter, expected.DegenerateDropped),
              std::make_tuple(std::size_t{9}, std::size_t{4}, std::size_t{1}));
    EXPECT_EQ(imported.Mesh.Triangles, local.Triangles);
    ASSERT_EQ(imported.Mesh.Positions.size(), local.Positions.size());
    // Compares bytes, as == would take -0 for 0 and miss a sign that only one of the two ways has
    // cleared.
    EXPECT_EQ(std::memcmp(imported.Mesh.Positions.data(), local.Positions.data(),
                          local.Positions.size() * sizeof(TPosition)),
              0);

    TSettings settings;
    settings.Input = "square.stl";
    // The preparation has to pass on the report that came with the mesh. Welding afresh would
    // count the 4 joined vertices as the number before, not the file's 9.
    const TSummary summary = PrepareMesh(imported, settings, nullptr, [](const std::string&) {});
    EXPECT_EQ(std::make_tuple(summary.Weld.VerticesBefore, summary.Weld.VerticesAfter, summary.Weld.DegenerateDropped),
              std::make_tuple(std::size_t{9}, std::size_t{4}, std::size_t{1}));
}

// ---------------------------------------------------------------------------
// The reader's budgets

TEST(ReaderBudget, GrowsWithWhatTheFilesHoldWithoutWrapping) {
    const TReaderBudget budget;
    constexpr std::uint64_t kMiB = std::uint64_t{1} << 20, kGiB = kMiB << 10;
    // A sparse file counts its blocks, a file smaller than its blocks its size.
    EXPECT_EQ(CountedBytes(kGiB << 10, 4096), 4096u);
    EXPECT_EQ(CountedBytes(100, 4096), 100u);
    // A glTF of a few kilobytes with 1.5 GiB of buffer beside it: both count.
    const std::uint64_t model = CountedBytes(3000, 4096) + CountedBytes(1536 * kMiB, 1536 * kMiB);
    EXPECT_EQ(MemoryBudget(budget, model, 0), kGiB + 32 * model);
    // With 0 as the last argument nothing caps the budget. Here the formula would give about 1 +
    // 32 * 1.5 = 49 GiB, so the 16 GiB given take its place.
    EXPECT_EQ(MemoryBudget(budget, model, 16 * kGiB), 16 * kGiB);
    // Ten seconds and one more for each whole MiB; the 3,000 bytes of the smaller file add none.
    EXPECT_EQ(TimeBudget(budget, model), 10u + 1536);
    // The deadline lies one second beyond the time budget.
    EXPECT_EQ(DeadlineSeconds(budget, model), 11u + 1536);
    EXPECT_EQ(MemoryBudget(budget, UINT64_MAX, 0), UINT64_MAX);
    // One MiB at this rate comes to UINT64_MAX, and the ten seconds on top would wrap round to 9.
    // The sum has to stop at the largest value, as the memory budget does above.
    EXPECT_EQ(TimeBudget({0, 0, 10, UINT64_MAX}, kMiB), UINT64_MAX);
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryLimited = false;
#elif defined(__has_feature)
// Clang answers through __has_feature, while GCC defines the macro tested first. This branch is
// entered only where __has_feature exists, so other compilers do not stumble over the call.
constexpr bool kMemoryLimited = !__has_feature(address_sanitizer);
#else
constexpr bool kMemoryLimited = true;
#endif

// One triangle at the start of a buffer file of 64 MiB, which assimp reads
// whole: within a budget of 64 MiB and 4 bytes per byte read, it fits
// only when the buffer's bytes count.
TEST(ReaderBudget, CountsTheFilesAModelNames) {
    if (!kMemoryLimited) GTEST_SKIP() << "the memory checker's builds run the reader without a memory limit";
    TempFolder folder;
    constexpr std::size_t kBufferBytes = std::size_t{64} << 20;
    // The file is written out in full. A sparse file of this length would count for few bytes, as
    // the blocks decide, and the budget would hardly grow.
    std::string buffer(kBufferBytes, '\1');
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Nine floats take the 36 bytes that the buffer view in the model names; the rest of the 64
    // MiB is filler that no accessor refers to.
    std::memcpy(buffer.data(), corners, sizeof corners);
    folder.Write("large.bin", buffer);
    const std::string model = folder.Write("large.gltf", R"({
  "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"mesh": 0}],
  "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                 "min": [0, 0, 0], "max": [1, 1, 0]}],
  "bufferViews": [{"buffer": 0, "byteLength": 36}],
  "buffers": [{"byteLength": )" + std::to_string(kBufferBytes) + R"(, "uri": "large.bin"}]
})").string();
    // Memory is 64 MiB and 4 bytes for each byte read, so the buffer raises it to a little over 64
    // + 4 * 64 = 320 MiB.
    const TReaderBudget counted{64 << 20, 4, 10, 1};
    EXPECT_EQ(ImportModel(model, nullptr, counted).Mesh.Triangles.size(), 1u);
    TReaderBudget uncounted = counted;
    // With nothing added per byte the limit stays at 64 MiB, which the buffer alone would fill.
    uncounted.MemoryPerByte = 0;
    try {
        ImportModel(model, nullptr, uncounted);
        FAIL() << "read within 64 MiB";
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "reading it needs more than the 64 MiB of memory allowed for a file this size");
    }
}

// ---------------------------------------------------------------------------
// Orientation

struct FrameCase {
    const char* name;
    // An axis is an index from 0 to 2 for x, y and z, with a sign: {1, -1} is -Y. A frame gives
    // the up axis first and then the front.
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
    // The two unit vectors go behind the cube's 24 vertices and are read back as numbers 24 and
    // 25, so the rotation must keep the order of the vertices. No triangle uses them, which leaves
    // the volume as it was.
    mesh.Positions.push_back(unit(frame.Up));
    mesh.Positions.push_back(unit(frame.Front));
    RotateToViewer(mesh, frame);
    EXPECT_EQ(mesh.Positions[24], (TPosition{0, 0, 1}));
    EXPECT_EQ(mesh.Positions[25], (TPosition{1, 0, 0}));
    // A rotation keeps the volume at 8; a map that swaps two axes without changing a sign would
    // bring up and front to the right places and yet give -8.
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
    // The ending counts in capitals too. ModelFrame takes the path, the frame the file declares,
    // the up axis asked for and the front asked for; what is asked for goes before the
    // declaration, and that before the convention of the format.
    EXPECT_EQ(ModelFrame("part.STL", std::nullopt, std::nullopt).Frame.Up, (TAxis{2, 1}));
    EXPECT_EQ(ModelFrame("figure.obj", std::nullopt, std::nullopt).Frame.Up, (TAxis{1, 1}));
    EXPECT_EQ(ModelFrame("rig.fbx", declared, std::nullopt).Frame.Front, (TAxis{1, 1}));
    EXPECT_EQ(ModelFrame("rig.fbx", declared, TAxis{2, -1}).Frame.Up, (TAxis{2, -1}));
    // A front alone keeps the up axis; one along it is refused.
    EXPECT_EQ(ModelFrame("figure.obj", std::nullopt, std::nullopt, TAxis{0, -1}).Frame,
              (TFrame{{1, 1}, {0, -1}}));
    EXPECT_EQ(ModelFrame("rig.fbx", declared, TAxis{2, 1}, TAxis{0, 1}).Frame, (TFrame{{2, 1}, {0, 1}}));
    try {
        // The up axis here comes from the OBJ convention, +Y. A front of -Y is refused although
        // its sign differs, as the two would lie on one line and leave the third direction open.
        ModelFrame("figure.obj", std::nullopt, std::nullopt, TAxis{1, -1});
        ADD_FAILURE() << "took a front along the up axis";
    } catch (const EConvertError& error) {
        EXPECT_STREQ(error.what(), "the front -Y lies along the up axis +Y; give --up as well");
    }
    // The hint names another axis than the one taken: --up y for -X here, --up z where +Y was
    // taken, as in the conversion test further down.
    EXPECT_EQ(TakenAsLine(ModelFrame("rig.fbx", declared, std::nullopt)),
              "taken as -X up with its front toward +Y (the file's declaration); if it lies on its side, try --up y, "
              "and --front to turn it");
    // When just the front is given, the reason names both sources, since the up axis still comes
    // from the format.
    EXPECT_EQ(ModelFrame("part.stl", std::nullopt, std::nullopt, TAxis{0, 1}).Reason,
              "--front, and the up axis of the STL convention");
    EXPECT_EQ(ParseAxis("-z"), (TAxis{2, -1}));
    EXPECT_EQ(ParseAxis("y"), (TAxis{1, 1}));
    // A leading minus is the one sign understood; a plus is refused and so is a letter that names
    // no axis.
    EXPECT_EQ(ParseAxis("+x"), std::nullopt);
    EXPECT_EQ(ParseAxis("w"), std::nullopt);
}

struct ConventionCase {
    const char* name;
    const char* path;
    // The first bytes of the file. They matter where one ending serves several formats: of the
    // .mdl cases, "IDST" gives the Half-Life frame and "IDPO" the Quake one. A head cut to two
    // bytes also has to give an answer, and falls to Quake.
    const char* head;
    TFrame frame;
    std::string_view convention;
};

class Convention : public testing::TestWithParam<ConventionCase> {};

TEST_P(Convention, FollowsTheFormatAsItsReaderGivesIt) {
    const ConventionCase& c = GetParam();
    // The function gets a name and a few bytes and opens nothing, so the cases can name files that
    // do not exist.
    const TConvention convention = FormatConvention(c.path, c.head);
    EXPECT_EQ(convention.Frame, c.frame);
    EXPECT_EQ(convention.Name, c.convention);
}

// In the readers' axes: the Quake-family readers turn +Z up to +Y and keep
// the front along +X; the Half-Life one brings that front to -Z.
constexpr TFrame kYUp{{1, 1}, {2, 1}};
constexpr TFrame kQuake{{1, 1}, {0, 1}};
constexpr TFrame kZUp{{2, 1}, {1, -1}};

INSTANTIATE_TEST_SUITE_P(
    Convert, Convention,
    testing::Values(ConventionCase{"Obj", "a/figure.OBJ", "", kYUp, "OBJ"},
                    ConventionCase{"TurnedByItsReader", "scene.3ds", "", kYUp, "3DS"},
                    ConventionCase{"Stl", "part.stl", "soli", kZUp, "STL"},
                    ConventionCase{"Blend", "character.blend", "BLEN", kZUp, "Blender"},
                    ConventionCase{"Md2", "sydney.md2", "IDP2", kQuake, "Quake"},
                    ConventionCase{"Md3", "head.md3", "IDP3", kQuake, "Quake"},
                    ConventionCase{"QuakeMdl", "ogre.mdl", "IDPO", kQuake, "Quake"},
                    ConventionCase{"HalfLifeMdl", "scientist.mdl", "IDST", {{1, 1}, {2, -1}}, "Half-Life MDL"},
                    ConventionCase{"ShortMdl", "tiny.mdl", "ID", kQuake, "Quake"},
                    ConventionCase{"Iqm", "mrfixit.iqm", "INTE", kQuake, "IQM"},
                    ConventionCase{"Smd", "reference.smd", "vers", {{2, 1}, {0, 1}}, "SMD"},
                    ConventionCase{"UnknownExtension", "model.xyz", "", kYUp, ""},
                    ConventionCase{"NoExtension", "model", "", kYUp, ""}),
    CaseName());

// The words of text between backticks.
std::vector<std::string> Quoted(const std::string& text) {
    std::vector<std::string> words;
    // Goes from one opening backtick to the next: the body leaves the position just behind the
    // closing one. An opening backtick without a partner ends the search, so "`a` and `b" gives
    // one word, a.
    for (std::size_t at = text.find('`'); at != std::string::npos; at = text.find('`', at)) {
        const std::size_t end = text.find('`', at + 1);
        if (end == std::string::npos) break;
        words.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return words;
}

TEST(Convention, TheReadmesTableSaysWhatTheCodeDoes) {
    // Rows "| Format | `ext` ... | convention | reader | ..., +Y up, front +Z |";
    // a format cell may name the first bytes that tell its files apart.
    std::ifstream readme(SPINVIEW_README);
    // Reads two characters such as "+Y" or "-Z": the letter's distance from X is the index, and
    // whatever is not a minus counts as plus.
    const auto axis = [](std::string_view text) { return TAxis{text[1] - 'X', text[0] == '-' ? -1 : 1}; };
    int rows = 0;
    for (std::string line; std::getline(readme, line);) {
        std::vector<std::string> cells;
        // Makes one empty cell for each bar in the line. A row of five columns has six bars, so
        // lines with another number are passed over below.
        for (std::size_t at = 0; (at = line.find('|', at)) != std::string::npos; ++at) cells.emplace_back();
        if (cells.size() != 6 || line.front() != '|' || line.back() != '|') continue;
        std::stringstream split(line.substr(1));
        // The leading bar is already cut off, so the five columns fill the first five cells and
        // the sixth stays empty.
        for (std::string& cell : cells) std::getline(split, cell, '|');
        const std::string& taken = cells[4];
        const std::size_t up = taken.rfind(" up, front ");
        // " up, front " is 11 characters long. The up axis is the two characters before it and the
        // front the two from 11 on, so both must lie within the cell before they are cut out.
        if (up == std::string::npos || up < 2 || up + 13 > taken.size()) continue;
        ++rows;
        const TFrame frame{axis(taken.substr(up - 2, 2)), axis(taken.substr(up + 11, 2))};
        std::vector<std::string> heads = Quoted(cells[0]);
        // A row that names no first bytes is still tried once, with an empty head; otherwise the
        // loop below would pass over its formats.
        if (heads.empty()) heads.push_back("");
        for (const std::string& extension : Quoted(cells[1]))
            for (const std::string& head : heads)
                EXPECT_EQ(FormatConvention("model." + extension, head).Frame, frame)
                    << extension << " " << head << " in: " << line;
    }
    // Guards against a test that checks nothing: were the readme not found or its table laid out
    // differently, no row would match and the loop would pass in silence.
    EXPECT_GT(rows, 5);
}

// Real models of the formats whose convention is not the common one, and
// a terrain that would show at eye level.
class RealModel : public testing::TestWithParam<const char*> {};

TEST_P(RealModel, ShowsItsBroadFrontOrBackToTheViewer) {
    const std::filesystem::path models = std::getenv("SPINVIEW_TEST_MODELS") ? std::getenv("SPINVIEW_TEST_MODELS")
                                                                              : "/usr/share/assimp/models";
    const std::string path = (models / GetParam()).string();
    // The models come from a package of the system or a folder named in the environment, so their
    // absence skips the test and does not fail it.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no " << path << ": install assimp-testmodels";
    TImport model = ImportModel(path, nullptr);
    TSettings settings;
    settings.Input = path;
    PrepareMesh(model, settings, nullptr, [](const std::string&) {});
    // The bounds start the wrong way round, the low ones high and the high ones low, so that the
    // first vertex sets both.
    std::array<float, 3> low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (const TPosition& p : model.Mesh.Positions)
        for (int i = 0; i < 3; ++i) {
            low[i] = std::min(low[i], p[i]);
            high[i] = std::max(high[i], p[i]);
        }
    // A figure is shallowest front to back and taller than it is deep;
    // seen in profile or from above it would be deepest along the view.
    const float depth = high[0] - low[0], width = high[1] - low[1], height = high[2] - low[2];
    EXPECT_LT(depth, width);
    EXPECT_LT(depth, height);
}

INSTANTIATE_TEST_SUITE_P(Convert, RealModel,
                         testing::Values("MD2/sydney.md2", "MD2/faerie.md2", "IQM/mrfixit.iqm", "MDL/MDL (HL1)/man.mdl",
                                         "BLEND/HUMAN.blend", "HMP/terrain.hmp"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts letters, digits and underscores in a test's
                             // name, so the file's stem is stripped of the rest.
                             std::string name = std::filesystem::path(info.param).stem().string();
                             // isalnum is undefined for negative values, which a plain char above
                             // 127 may have, hence the cast.
                             std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                             return name;
                         });

TEST(RightSideOut, TurnsAClosedMeshFacingInward) {
    TTriangleMesh mesh = SplitCube();
    WeldByPosition(mesh);
    // The welded cube already faces outward, so the call reports false; it reports true only for
    // the reversed one below, whose signed volume is negative.
    EXPECT_FALSE(TurnRightSideOut(mesh, BoundingBox(mesh)));
    ReverseWinding(mesh);
    ASSERT_LT(SignedVolume(mesh), 0);
    EXPECT_TRUE(TurnRightSideOut(mesh, BoundingBox(mesh)));
    EXPECT_NEAR(SignedVolume(mesh), 8.0, 1e-9);
}

TEST(RightSideOut, LeavesOpenOrUnweldedMeshesAlone) {
    // Without its last face the cube is open; unwelded, no edge is shared.
    TTriangleMesh open = SplitCube();
    WeldByPosition(open);
    // Takes away one triangle of the twelve, which leaves its three edges with a single neighbour
    // each. The rest, once reversed, still has a negative sum of volumes, so what holds the turn
    // back is the opening and not the sign.
    open.Triangles.pop_back();
    ReverseWinding(open);
    EXPECT_FALSE(IsClosed(open));
    EXPECT_FALSE(TurnRightSideOut(open, BoundingBox(open)));
    TTriangleMesh unwelded = SplitCube();
    // Closed to the eye and facing inward, but its faces share no vertex numbers, so the inside
    // cannot be told from the mesh's edges.
    ReverseWinding(unwelded);
    EXPECT_FALSE(TurnRightSideOut(unwelded, BoundingBox(unwelded)));
}

TEST(RightSideOut, SumsTheVolumeOfEveryTriangleAcrossTheShares) {
    // Triangles of volume 1, 2, 3 and 6 about the origin, exact in any
    // order: a triangle missed or counted twice at a share's edge shows.
    TTriangleMesh mesh;
    // The numbers 1, 2, 3 and 6 are the plain determinants, six times the volumes, which is the
    // scale SignedVolume6 returns: with corners at 2 on x, 3 on y and 1 on z it is 2 * 3 * 1 = 6.
    mesh.Positions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {0, 3, 0}};
    const TTriangle kinds[] = {{0, 1, 2}, {3, 1, 2}, {0, 4, 2}, {3, 4, 2}};
    const double volumes[] = {1, 2, 3, 6};
    // The counts lie around the limits of the shares: nothing, one, one short of a share, a full
    // one, one over, and one over two.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, kVolumeShareTriangles - 1, kVolumeShareTriangles,
                                    kVolumeShareTriangles + 1, 2 * kVolumeShareTriangles + 1}) {
        mesh.Triangles.resize(count);
        double expected = 0;
        for (std::size_t i = 0; i < count; ++i) {
            mesh.Triangles[i] = kinds[i % 4];
            expected += volumes[i % 4];
        }
        // Exact equality holds because sums of small whole numbers are exact in double, in
        // whatever order the shares are added.
        EXPECT_EQ(SignedVolume6(mesh, {0, 0, 0}), expected) << count << " triangles";
    }
}

TEST(BoundingBox, HoldsTheLastVertexAndNoneForNoVertices) {
    TTriangleMesh mesh;
    const double infinity = std::numeric_limits<double>::infinity();
    // Without vertices the low bound stays at plus infinity and the high one at minus infinity.
    // Taking the minimum and maximum with a further box then gives that box, so an empty share
    // changes nothing.
    EXPECT_EQ(BoundingBox(mesh), (TBox{{{infinity, infinity, infinity}, {-infinity, -infinity, -infinity}}}));
    // Past the first of the shares it is found in side by side.
    for (const std::size_t count : {1, 2, 65536, 65537, 3 * 65536 + 7}) {
        mesh.Positions.assign(count, {0, 0, 0});
        // The last vertex alone stands off the origin, so leaving out the end of the last share
        // would show. With one vertex the box is that point; with more the origin joins in, and
        // the box runs from {-1, 0, -3} to {0, 2, 0}.
        mesh.Positions.back() = {-1, 2, -3};
        const TBox expected = count == 1 ? TBox{{{-1, 2, -3}, {-1, 2, -3}}} : TBox{{{-1, 0, -3}, {0, 2, 0}}};
        EXPECT_EQ(BoundingBox(mesh), expected) << count << " vertices";
    }
}

TEST(DropUnused, RenumbersInTheOrderOfFirstUse) {
    TTriangleMesh mesh;
    mesh.Positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    // The vertices are first used in the order 3, 1, 4, 0 and get the numbers 0 to 3; vertex 2 is
    // not used and goes. The second triangle {1, 3, 0} thus becomes {1, 0, 3}.
    mesh.Triangles = {{3, 1, 4}, {1, 3, 0}};
    DropUnusedVertices(mesh);
    EXPECT_EQ(mesh.Positions, (TPositions{{3, 0, 0}, {1, 0, 0}, {4, 0, 0}, {0, 0, 0}}));
    EXPECT_EQ(mesh.Triangles, (TTriangles{{0, 1, 2}, {1, 0, 3}}));
    // With no triangles left nothing is used, so the vertices have to go as well.
    mesh.Triangles.clear();
    DropUnusedVertices(mesh);
    EXPECT_TRUE(mesh.Positions.empty());
}

struct FlatCase {
    const char* name;
    TPosition normal;  // the side the quad shows
    // Whether the call is expected to move the quad: false just for the one that already shows its
    // normal to +X.
    bool turned;
};

class FlatModel : public testing::TestWithParam<FlatCase> {};

TEST_P(FlatModel, EndsFacingTheViewer) {
    const FlatCase& c = GetParam();
    // A 4 x 2 quad, 0.01 thick through a tilted corner, showing its normal.
    const int thin = static_cast<int>(std::find_if(c.normal.begin(), c.normal.end(), [](float v) { return v != 0; }) -
                                      c.normal.begin());
    // The axes follow one another in a circle, so that wide, tall and thin are right-handed
    // whichever axis is the thin one. For thin = 1 they are 2 and 0.
    const int wide = (thin + 1) % 3, tall = (thin + 2) % 3;
    TTriangleMesh mesh;
    for (const auto& [w, h] : std::array<std::array<float, 2>, 4>{{{-2, -1}, {2, -1}, {2, 1}, {-2, 1}}}) {
        TPosition p{};
        p[wide] = w;
        p[tall] = h;
        // Lifts one corner of the four, so the box has a small thickness and is not quite a plane.
        p[thin] = w == 2 && h == 1 ? 0.01f : 0.0f;
        mesh.Positions.push_back(p);
    }
    mesh.Triangles = {{0, 1, 2}, {0, 2, 3}};
    // As built, the quad faces the positive thin axis. Where the case asks for the other side, the
    // winding is reversed before the call under test.
    if (Facing(mesh, mesh.Triangles[0])[thin] * c.normal[thin] < 0) ReverseWinding(mesh);
    EXPECT_EQ(FaceFlatModelToViewer(mesh, BoundingBox(mesh)), c.turned);
    // Holds for both outcomes, as the quad must show its face to +X whether or not it had to be
    // turned.
    for (const TTriangle& t : mesh.Triangles) EXPECT_GT(Facing(mesh, t)[0], 0);
}

INSTANTIATE_TEST_SUITE_P(Convert, FlatModel,
                         testing::Values(FlatCase{"FacingTheViewer", {1, 0, 0}, false},
                                         FlatCase{"FacingAway", {-1, 0, 0}, true},
                                         FlatCase{"SeenEdgeOnFromTheSide", {0, 1, 0}, true},
                                         FlatCase{"LyingFaceUp", {0, 0, 1}, true},
                                         FlatCase{"LyingFaceDown", {0, 0, -1}, true}),
                         CaseName());

// A box from low to high, faces outward, its corners its own.
void AddBox(TTriangleMesh& mesh, TPosition low, TPosition high) {
    // Read once before the corners are added; the triangles at the end are shifted by it, which
    // lets several boxes share one mesh.
    const auto base = static_cast<std::uint32_t>(mesh.Positions.size());
    for (const TPosition& p : SplitCube().Positions) {
        TPosition q;
        // The cube's corners serve as a pattern: a negative coordinate picks the low bound and a
        // positive one the high. Low must be below high on each axis, or the faces would turn
        // inward.
        for (int i = 0; i < 3; ++i) q[i] = p[i] < 0 ? low[i] : high[i];
        mesh.Positions.push_back(q);
    }
    for (const TTriangle& t : SplitCube().Triangles) mesh.Triangles.push_back({base + t[0], base + t[1], base + t[2]});
}

struct ReliefCase {
    const char* name;
    TAxis relief;  // the side the raised block stands on
};

class ClosedFlatModel : public testing::TestWithParam<ReliefCase> {};

TEST_P(ClosedFlatModel, ShowsTheSideThatCarriesTheRelief) {
    const TAxis relief = GetParam().relief;
    // A closed 10 x 6 plate, 0.1 thick, with a closed 4 x 2 block 0.08
    // high on one side: its faces' area vectors cancel out.
    const int thin = relief.Index, wide = (thin + 1) % 3, tall = (thin + 2) % 3;
    TPosition plateLow{}, plateHigh{}, blockLow{}, blockHigh{};
    plateLow[wide] = -5, plateHigh[wide] = 5, plateLow[tall] = -3, plateHigh[tall] = 3;
    plateLow[thin] = -0.05f, plateHigh[thin] = 0.05f;
    blockLow[wide] = -4, blockHigh[wide] = 0, blockLow[tall] = 0, blockHigh[tall] = 2;
    // The block stands on the plate's surface at 0.05 and reaches 0.13, or the mirror image of
    // this below. The lower number goes to the low corner in both cases, as AddBox needs it.
    blockLow[thin] = relief.Sign > 0 ? 0.05f : -0.13f;
    blockHigh[thin] = relief.Sign > 0 ? 0.13f : -0.05f;
    TTriangleMesh mesh;
    AddBox(mesh, plateLow, plateHigh);
    AddBox(mesh, blockLow, blockHigh);
    // The result is left aside: the block already facing the viewer may need no turn while the
    // others do. The check below looks at where the block ends up.
    FaceFlatModelToViewer(mesh, BoundingBox(mesh));
    // The block's top is what comes nearest the viewer.
    float blockNearest = -1e9f, plateNearest = -1e9f;
    // The plate went in first, so its corners are vertices 0 to 23 and the rest belong to the
    // block. This needs the turn to keep the order of the vertices.
    for (std::size_t i = 0; i < mesh.Positions.size(); ++i)
        (i < 24 ? plateNearest : blockNearest) = std::max(i < 24 ? plateNearest : blockNearest, mesh.Positions[i][0]);
    EXPECT_GT(blockNearest, plateNearest);
}

INSTANTIATE_TEST_SUITE_P(Convert, ClosedFlatModel,
                         testing::Values(ReliefCase{"TowardTheViewer", {0, 1}}, ReliefCase{"AwayFromTheViewer", {0, -1}},
                                         ReliefCase{"OnTheRight", {1, 1}}, ReliefCase{"OnTheLeft", {1, -1}},
                                         ReliefCase{"OnTop", {2, 1}}, ReliefCase{"Underneath", {2, -1}}),
                         CaseName());

TEST(ClosedFlatModel, WithoutReliefKeepsTheSideItShows) {
    // Upright and facing the viewer it stays; lying, it shows its top.
    TTriangleMesh upright;
    // Thin along x, thus already broadside to the viewer, with two equal sides: nothing speaks for
    // turning it.
    AddBox(upright, {-0.05f, -5, -3}, {0.05f, 5, 3});
    EXPECT_FALSE(FaceFlatModelToViewer(upright, BoundingBox(upright)));
    TTriangleMesh lying;
    AddBox(lying, {-5, -3, 0}, {5, 3, 0.1f});
    EXPECT_TRUE(FaceFlatModelToViewer(lying, BoundingBox(lying)));
    EXPECT_GT(Facing(lying, lying.Triangles[0])[0], 0);  // the box's first face is its top
}

TEST(FlatModel, LeavesSolidsAndUprightReliefsAsTheyAre) {
    TTriangleMesh cube = SplitCube();
    const TTriangleMesh before = cube;
    EXPECT_FALSE(FaceFlatModelToViewer(cube, BoundingBox(cube)));
    // The return value says that nothing was turned; comparing the positions exactly also shows
    // that nothing was moved.
    EXPECT_EQ(cube.Positions, before.Positions);
}

TEST(Silhouette, CountsTheCellsWhatFacesTheViewerCovers) {
    // A square across the whole grid, facing +X, and a triangle half of it.
    TTriangleMesh square;
    square.Positions = {{0, 0, 0}, {0, 2, 0}, {0, 2, 2}, {0, 0, 2}};
    square.Triangles = {{0, 1, 2}, {0, 2, 3}};
    const std::size_t side = kSilhouetteCells;
    // Seen from behind the square counts nothing, as it faces away, and from +Y it is edge-on. The
    // last direction repeats the first and must give the same count in its own place.
    const TAxis directions[] = {{0, 1}, {0, -1}, {1, 1}, {0, 1}};
    EXPECT_EQ(SilhouetteCells(square, BoundingBox(square), directions),
              (std::vector<std::size_t>{side * side, 0, 0, side * side}));
    square.Triangles.pop_back();
    // Half the square covers half the cells, give or take those the diagonal cuts: the tolerance
    // is one cell for each row.
    EXPECT_NEAR(static_cast<double>(SilhouetteCells(square, BoundingBox(square), directions)[0]), side * side / 2.0,
                side);
}

// Quads of 1 x 1 standing in planes of constant y, facing -Y, at depths 0,
// 1, ...: from the front, edge-on.
TTriangleMesh Billboards(int count) {
    TTriangleMesh mesh;
    for (int i = 0; i < count; ++i) {
        const auto base = static_cast<std::uint32_t>(mesh.Positions.size());
        // The quads step sideways in threes and back by one each time. Six of them fill a box of 3
        // x 5 x 1 that is far from flat, though from the front they show no area at all.
        const auto x = static_cast<float>(i % 3), y = static_cast<float>(i);
        mesh.Positions.insert(mesh.Positions.end(), {{x, y, 0}, {x + 1, y, 0}, {x + 1, y, 1}, {x, y, 1}});
        mesh.Triangles.push_back({base, base + 1, base + 2});
        mesh.Triangles.push_back({base, base + 2, base + 3});
    }
    return mesh;
}

struct EdgeOnCase {
    const char* name;
    // A plain function that makes the mesh when the test runs; the lambdas below capture nothing
    // and so convert to it.
    TTriangleMesh (*make)();
    bool turned;
};

class EdgeOn : public testing::TestWithParam<EdgeOnCase> {};

TEST_P(EdgeOn, TurnsToTheBroadestSideItsUpAllows) {
    const EdgeOnCase& c = GetParam();
    TTriangleMesh mesh = c.make();
    EXPECT_EQ(TurnBroadSideToViewer(mesh, BoundingBox(mesh)), c.turned);
    const TAxis directions[] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}};
    // Measured again after the turn, with a new bounding box, as the old one describes the mesh
    // before it.
    const std::vector<std::size_t> cells = SilhouetteCells(mesh, BoundingBox(mesh), directions);
    // If nothing could be seen from any of the four sides, the comparison below would be 0 against
    // 0 and pass.
    EXPECT_GT(cells[0], 0u);
    // The front need not be the broadest side, it must just reach the share kEdgeOnShare of each
    // other one. This keeps a model from being turned for a small gain.
    for (std::size_t side = 1; side < cells.size(); ++side)
        EXPECT_GE(static_cast<double>(cells[0]), kEdgeOnShare * static_cast<double>(cells[side]));
}

INSTANTIATE_TEST_SUITE_P(
    Convert, EdgeOn,
    testing::Values(EdgeOnCase{"BillboardsAtManyDepths", [] { return Billboards(6); }, true},
                    EdgeOnCase{"CrossedTriangles",
                               [] {
                                   // One standing across the view facing away, one along it.
                                   TTriangleMesh mesh;
                                   mesh.Positions = {{0, -1, 0}, {0, 1, 0}, {0, 0, 2}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 2}};
                                   // The first triangle is wound to face -X, so from the front
                                   // nothing of it counts; the second faces -Y and is edge-on. The
                                   // front thus begins with no cells.
                                   mesh.Triangles = {{0, 2, 1}, {3, 4, 5}};
                                   return mesh;
                               },
                               true},
                    EdgeOnCase{"PierEndOn",
                               [] {
                                   TTriangleMesh mesh;
                                   // 25 long toward the viewer, 3 wide and 2 high: the end covers
                                   // 3 x 2 = 6 where the side covers 25 x 2 = 50, about an eighth.
                                   AddBox(mesh, {-12.5f, -1.5f, 0}, {12.5f, 1.5f, 2});
                                   return mesh;
                               },
                               true},
                    EdgeOnCase{"TerrainAtEyeLevel",
                               [] {
                                   // A 10 x 10 grid of hills 1 high, facing up.
                                   TTriangleMesh mesh;
                                   // Eleven points a side make ten squares. The heights go in
                                   // quarters from 0 to 1: at i = 1, j = 0 the remainder of 7 by 5
                                   // is 2, so the height is 0.5.
                                   for (int i = 0; i <= 10; ++i)
                                       for (int j = 0; j <= 10; ++j)
                                           mesh.Positions.push_back({static_cast<float>(i), static_cast<float>(j),
                                                                     static_cast<float>((i * 7 + j * 3) % 5) / 4});
                                   for (std::uint32_t i = 0; i < 10; ++i)
                                       for (std::uint32_t j = 0; j < 10; ++j) {
                                           // The points are stored with j fastest, 11 to a row, so
                                           // a + 11 is the neighbour in i and a + 1 the one in j.
                                           // Both triangles run counter-clockwise seen from above.
                                           const std::uint32_t a = i * 11 + j;
                                           mesh.Triangles.push_back({a, a + 11, a + 12});
                                           mesh.Triangles.push_back({a, a + 12, a + 1});
                                       }
                                   return mesh;
                               },
                               true},
                    EdgeOnCase{"Cube", [] { return SplitCube(); }, false},
                    EdgeOnCase{"Torus", [] { return Torus(24, 12); }, false},
                    EdgeOnCase{"CarHeadOn",
                               [] {
                                   // Its front 40% of its side, and its top no candidate.
                                   TTriangleMesh mesh;
                                   AddBox(mesh, {-0.9f, -2.25f, 0}, {0.9f, 2.25f, 1.4f});
                                   return mesh;
                               },
                               false}),
    CaseName());

// ---------------------------------------------------------------------------
// Fitting and simplifying

TEST(Fit, CentresTheBoxAndPutsTheFarthestVertexAtTheRadius) {
    for (const double radius : {kViewRadius, 0.25}) {
        TTriangleMesh mesh = SplitCube();
        // Stretches and moves the cube to x from 97 to 103, y from 19 to 21 and z from -7.5 to
        // -6.5. Its half sides are 3, 1 and 0.5, and its farthest corner lies about 3.2 from the
        // centre.
        for (TPosition& p : mesh.Positions) p = {p[0] * 3 + 100, p[1] + 20, p[2] * 0.5f - 7};
        FitToView(mesh, radius);
        // Starting at 0 is enough here, since a centred box has the origin inside. A box wholly on
        // one side would leave one bound at 0 and fail the comparison below.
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
        // The tolerance follows the radius, as the positions are floats and their rounding grows
        // with their size.
        EXPECT_NEAR(farthest, radius, radius * 1e-6);
        // Proportions stay: x was three times y.
        EXPECT_FLOAT_EQ(highest[0], 3 * highest[1]);
    }
}

TEST(Simplify, LeavesAMeshThatFitsAlone) {
    TTriangleMesh mesh = Torus(16, 8);
    // No report means that nothing was done: the 16 x 8 = 128 vertices are within the limit.
    EXPECT_EQ(SimplifyToFit(mesh, kMaxMeshVertices, "torus", nullptr), std::nullopt);
    EXPECT_EQ(mesh.Positions.size(), 128u);
}

struct SimplifyCase {
    const char* name;
    TTriangleMesh mesh;
    std::size_t maxVertices;
    // Which of the two simplifiers has to finish the job: the regular one, or the sloppy one it
    // falls back to when it stalls above the limit.
    bool sloppy;
};

class Simplify : public testing::TestWithParam<SimplifyCase> {};

TEST_P(Simplify, EndsAtOrBelowTheLimitAndTheWriterTakesIt) {
    TTriangleMesh mesh = GetParam().mesh;
    // Noted first, as the call below works on the mesh in place.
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
    // The writer goes by the vertex and triangle lists alone, so they must still fit together
    // after the unused vertices are gone.
    EXPECT_NO_THROW(MeshText(mesh.Positions, mesh.Triangles));
}

// Large triangles scattered at random, on which the sloppy simplifier's
// target leaps from keeping much to keeping nothing.
TTriangleMesh Scattered(int count) {
    TTriangleMesh mesh;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-10, 10);
    // 4,000 triangles have 12,000 vertices of their own, so no edge is shared and the regular
    // simplifier finds nothing inside a surface to remove.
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

struct InPartsCase {
    const char* name;
    TTriangleMesh mesh;
    std::size_t maxVertices;
    // The test also sets the size from which parts are used to twice this number: 1,024 gives
    // 2,048, which the 32,768 triangles of the smaller torus well exceed.
    std::size_t trianglesPerPart;
    // meshoptimizer itself, on the whole of a larger torus, leaves a few
    // edges in more than two triangles
    bool closed;
};

class InParts : public testing::TestWithParam<InPartsCase> {};

// Keeps the first mesh made and compares each later one with it, bit for bit.
void ExpectTheSameAsTheFirst(const TTriangleMesh& mesh, std::optional<TTriangleMesh>& first) {
    // The caller keeps the optional over its rounds. The first call fills it and compares nothing,
    // so at least two rounds are needed for a check.
    if (!first) {
        first = mesh;
        return;
    }
    EXPECT_EQ(mesh.Triangles, first->Triangles);
    EXPECT_EQ(PositionBits(mesh), PositionBits(*first));
}

TEST_P(InParts, TheSameMeshForAnyNumberOfWorkers) {
    std::optional<TTriangleMesh> first;
    for (const std::size_t workers : {1, 2, 7}) {
        SCOPED_TRACE(workers);
        // Taken anew for each number of workers, so that the rounds start from the same mesh.
        TTriangleMesh mesh = GetParam().mesh;
        const std::optional<TSimplifyReport> report =
            SimplifyToFit(mesh, GetParam().maxVertices, "torus", nullptr,
                          TSimplifyPlan{.Workers = workers,
                                        .PartsFrom = 2 * GetParam().trianglesPerPart,
                                        .TrianglesPerPart = GetParam().trianglesPerPart});
        ASSERT_TRUE(report.has_value());
        // The regular simplifier has to reach the limit by itself; a fallback to the sloppy one
        // would also end below it and hide a fault in the parts.
        EXPECT_FALSE(report->Sloppy);
        EXPECT_LE(mesh.Positions.size(), GetParam().maxVertices);
        EXPECT_GT(mesh.Positions.size(), GetParam().maxVertices / 2);
        // Asks for a closed mesh only where the case does. Parts simplified side by side share the
        // border between them, and a border changed on one side alone would leave a gap.
        EXPECT_TRUE(IsClosed(mesh) || !GetParam().closed);
        ExpectTheSameAsTheFirst(mesh, first);
    }
}

// Parts of 1,024 triangles: the torus's 32,768 make 32 of them, and the
// parts do most of the work before the passes over the whole. The larger
// torus has enough triangles for its boxes to be split side by side.
INSTANTIATE_TEST_SUITE_P(Simplify, InParts,
                         testing::Values(InPartsCase{"SmallParts", Torus(128, 128), 2000, 1024, true},
                                         InPartsCase{"BoxesSplitSideBySide", Torus(256, 520), kMaxMeshVertices,
                                                     kTrianglesPerPart, false}),
                         CaseName());

// Triangles apart from one another whose centres all lie exactly at the
// origin: no cut can put two of them on different sides.
TTriangleMesh OneCentre(int count) {
    TTriangleMesh mesh;
    for (int i = 1; i <= count; ++i) {
        const auto base = static_cast<std::uint32_t>(mesh.Positions.size());
        const auto f = static_cast<float>(i);
        // On each axis the three corners add up to zero: f - 2f + f, 2 + 1 - 3 and 1 + 3 - 4. The
        // whole numbers used are exact in float, so the centre is the origin itself and not just
        // near it.
        mesh.Positions.push_back({f, 2, 1});
        mesh.Positions.push_back({-2 * f, 1, 3});
        mesh.Positions.push_back({f, -3, -4});
        mesh.Triangles.push_back({base, base + 1, base + 2});
    }
    return mesh;
}

struct PartsEdgeCase {
    const char* name;
    TTriangleMesh mesh;
    std::size_t trianglesPerPart;
    // The number of vertices aimed at. Where keepsAll is set it cannot be reached, and the call
    // still has to return.
    std::size_t vertices;
    bool keepsAll;  // nothing there can go: every vertex on a border
};

class PartsEdge : public testing::TestWithParam<PartsEdgeCase> {};

TEST_P(PartsEdge, RunsAndGivesTheSameMeshForAnyNumberOfWorkers) {
    std::optional<TTriangleMesh> first;
    for (const std::size_t workers : {1, 7}) {
        SCOPED_TRACE(workers);
        TTriangleMesh mesh = GetParam().mesh;
        // Calls the stage directly, without the size test that SimplifyToFit puts before it, so an
        // empty mesh and one that fills a single part get there too. It returns an error measure,
        // which is not negative even for nothing.
        EXPECT_GE(SimplifyInParts(mesh, GetParam().trianglesPerPart, GetParam().vertices, workers), 0);
        if (GetParam().keepsAll) {
            EXPECT_EQ(mesh.Triangles.size(), GetParam().mesh.Triangles.size());
        }
        // Checks the indices before the comparison, so that the first round, which has nothing to
        // compare with, is also tested.
        for (const TTriangle& triangle : mesh.Triangles)
            for (const std::uint32_t vertex : triangle) ASSERT_LT(vertex, mesh.Positions.size());
        ExpectTheSameAsTheFirst(mesh, first);
    }
}

// The mesh of all centres at one point has enough triangles for the cuts
// to be placed among a sample of them.
INSTANTIATE_TEST_SUITE_P(Simplify, PartsEdge,
                         testing::Values(PartsEdgeCase{"Empty", TTriangleMesh{}, 1024, 100, true},
                                         PartsEdgeCase{"OnePart", Torus(64, 64), 8192, 1000, false},
                                         PartsEdgeCase{"AllAtOneCentre", OneCentre(140000), 1024, 1000, true}),
                         CaseName());

// ---------------------------------------------------------------------------
// Workers

TEST(Workers, CallEachIndexOnceAndRethrowWhatACallThrew) {
    // Atomic counters, since several threads add to them at once. An index given to two workers
    // would count 2 and a missed one stay at 0.
    std::vector<std::atomic<int>> calls(1000);
    ForEachIndex(calls.size(), 7, [&](std::size_t i) { ++calls[i]; });
    EXPECT_TRUE(std::all_of(calls.begin(), calls.end(), [](const std::atomic<int>& n) { return n == 1; }));

    try {
        ForEachIndex(1000, 7, [](std::size_t i) {
            // Thrown on a worker's thread. An exception that leaves a thread's function ends the
            // program, so it has to be carried over and thrown again in the calling thread.
            if (i == 500) throw EConvertError("model", "failed");
        });
        FAIL() << "nothing was thrown";
    } catch (const EConvertError& error) {
        // The file name and the text both survive, so the exception arrives with its own type and
        // not as a general one.
        EXPECT_EQ(error.File, "model");
        EXPECT_STREQ(error.what(), "failed");
    }
}

// ---------------------------------------------------------------------------
// Writing

TEST(Output, ReplacesFilesWholeAndLeavesNothingBehind) {
    TempFolder folder;
    folder.Write("man", "old");
    WriteFilesAtomically(folder.Path(), {{"textyr1.bmp", "bitmap"}, {"man", "new"}});
    EXPECT_EQ(Read(folder.Path() / "man"), "new");
    // One name existed and one is new, and both end up in place; the exact list also rules out
    // temporary files.
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"man", "textyr1.bmp"}));
    const auto permissions = std::filesystem::status(folder.Path() / "man").permissions();
    // A temporary file made by mkstemp is readable by its owner alone, and a rename keeps that.
    // The finished file must be readable to others as well.
    EXPECT_NE(permissions & std::filesystem::perms::others_read, std::filesystem::perms::none);
}

TEST(Output, FailedWriteKeepsTheOldFiles) {
    TempFolder folder;
    folder.Write("man", "old");
    // The good file comes first in the list and the one in a missing folder second. That the old
    // man survives shows that nothing is replaced until the whole list has been written.
    EXPECT_THROW(WriteFilesAtomically(folder.Path(), {{"man", "new"}, {"no-such-folder/textyr1.bmp", "x"}}),
                 EConvertError);
    EXPECT_EQ(Read(folder.Path() / "man"), "old");
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"man"}));
}

TEST(Output, FailedReplacementPutsBackEveryFileItReplaced) {
    TempFolder folder;
    folder.Write("textyr1.bmp", "old");
    std::filesystem::create_directories(folder.Path() / "man");
    // Something inside the folder, so that the last check can tell a folder left alone from one
    // removed and made again.
    folder.Write("man/inside", "kept");
    try {
        // The order covers the three ways back: textyr1.bmp has already replaced an old file,
        // textyr2.bmp is new, and man fails because a file cannot take a folder's place. The first
        // must return to its old content and the second disappear.
        WriteFilesAtomically(folder.Path(), {{"textyr1.bmp", "bitmap"}, {"textyr2.bmp", "new"}, {"man", "new"}});
        FAIL() << "a folder in place of man was replaced";
    } catch (const EConvertError& error) {
        // Names the target that failed, not the temporary file or the first of the list.
        EXPECT_EQ(error.File, (folder.Path() / "man").string());
        EXPECT_STREQ(error.what(), "cannot replace: Is a directory");
    }
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"man", "textyr1.bmp"}));
    EXPECT_EQ(Read(folder.Path() / "textyr1.bmp"), "old");
    EXPECT_EQ(Read(folder.Path() / "man" / "inside"), "kept");
}

TEST(Output, ReplacesALinkItselfNotWhatItNames) {
    TempFolder folder;
    folder.Write("elsewhere.bmp", "theirs");
    std::filesystem::create_symlink(folder.Path() / "elsewhere.bmp", folder.Path() / "textyr1.bmp");
    // The second link leads nowhere. Writing through it would create nowhere.bmp, which the exact
    // list of names below would show.
    std::filesystem::create_symlink(folder.Path() / "nowhere.bmp", folder.Path() / "textyr2.bmp");
    WriteFilesAtomically(folder.Path(), {{"textyr1.bmp", "one"}, {"textyr2.bmp", "two"}});
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"elsewhere.bmp", "textyr1.bmp", "textyr2.bmp"}));
    EXPECT_EQ(Read(folder.Path() / "elsewhere.bmp"), "theirs");
    // symlink_status looks at the entry itself and does not follow it, so a link that was written
    // through would not pass as a regular file.
    for (const char* name : {"textyr1.bmp", "textyr2.bmp"})
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder.Path() / name))) << name;
    EXPECT_EQ(Read(folder.Path() / "textyr2.bmp"), "two");
}

struct PrintableCase {
    const char* name;
    // A std::string, as one case holds a zero byte: it is built with its length of 7, where a C
    // string would end after five characters.
    std::string text;
    std::string shown;
};

class Printable : public testing::TestWithParam<PrintableCase> {};

TEST_P(Printable, EscapesWhatATerminalWouldActOn) {
    // The fixture has the same name as the function and hides it here, so the call has to name the
    // namespace.
    EXPECT_EQ(convert::Printable(GetParam().text), GetParam().shown);
}

// Escaping goes by character and not by byte. A no-break space, \xc2\xa0, stays, while the control
// character \xc2\x9b is shown as two escapes. Bytes that form no valid UTF-8 are escaped one by
// one, among them an overlong slash, a lone surrogate and a character cut short. Some literals are
// split because a hex escape would take in the digit that follows.
INSTANTIATE_TEST_SUITE_P(
    Convert, Printable,
    testing::Values(PrintableCase{"Plain", "models/box (2).obj: is empty", "models/box (2).obj: is empty"},
                    PrintableCase{"NonAscii", "модели/Würfel €𝄞.obj", "модели/Würfel €𝄞.obj"},
                    PrintableCase{"LineBreaksAndTab", "a\nb\r\tc", "a\\nb\\r\\tc"},
                    PrintableCase{"TerminalControls", std::string("\x1b[31m\0\x7f", 7), "\\x1b[31m\\x00\\x7f"},
                    PrintableCase{"EightBitControl", "\xc2\x9b" "2J\xc2\xa0", "\\xc2\\x9b" "2J\xc2\xa0"},
                    PrintableCase{"NotUtf8", "\xff\x80\xc0\xaf\xed\xa0\x80", "\\xff\\x80\\xc0\\xaf\\xed\\xa0\\x80"},
                    PrintableCase{"CutShort", "box\xe2\x82", "box\\xe2\\x82"}),
    CaseName());

TEST(Messages, ShowANameWithALineBreakOnOneLine) {
    EXPECT_EQ(ErrorLine(EConvertError("in\nput.off", "is empty")), "spinview-convert: in\\nput.off: is empty");
    TSummary summary;
    // The default summary has zero counts, and the line then ends after them. The name goes
    // through the same escaping as in the error line.
    summary.MeshFile = "out\n/man";
    EXPECT_EQ(SummaryLine(summary), "out\\n/man: 0 vertices, 0 triangles");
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
    // The folder does not exist yet; the conversion has to create it.
    settings.OutputDir = (folder.Path() / "out").string();
    std::vector<std::string> notices;
    const TSummary summary = Convert(settings, nullptr, [&](const std::string& line) { notices.push_back(line); });
    EXPECT_EQ(summary.Vertices, 4u);
    EXPECT_EQ(summary.Triangles, 4u);
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "spinview-convert: taken as +Y up with its front toward +Z (the OBJ convention); if it "
                           "lies on its side, try --up z, and --front to turn it"}));
    // The file's four shared vertices are read as they are: nothing to weld.
    EXPECT_EQ(SummaryLine(summary), settings.OutputDir + "/man: 4 vertices, 4 triangles");
    EXPECT_EQ(Names(settings.OutputDir), (std::vector<std::string>{"man", "textyr1.bmp", "textyr2.bmp"}));
    // The maps the build drew, byte for byte as drawn now (not printed when
    // they differ: 196,662 bytes each).
    EXPECT_TRUE(Read(folder.Path() / "out/textyr1.bmp") == assets::WarmMetalSphereMap());
    EXPECT_TRUE(Read(folder.Path() / "out/textyr2.bmp") == assets::StudioSphereMap());

    // Reading the result with the viewer's own mesh class checks the text format from the other
    // side, not just that a file was written.
    TGLMesh1 mesh;
    mesh.LoadFromFile(settings.OutputDir + "/man");
    ASSERT_EQ(mesh.FaceCount, 4);
    double farthest = 0;
    for (const TMeshVertex& vertex : mesh.Vertices)
        farthest = std::max(
            farthest, std::hypot(double{vertex.Position[0]}, double{vertex.Position[1]}, double{vertex.Position[2]}));
    // The farthest vertex must still lie at the radius after the way through text and back, within
    // what the written digits lose.
    EXPECT_NEAR(farthest, kViewRadius, 1e-5);
}

TEST(Conversion, KeepsBitmapsThatAreThereAndTurnsAnInsideOutModel) {
    TempFolder folder;
    TSettings settings;
    // The tetrahedron's faces wound the other way round.
    const char* const inward = "v 10 0 0\nv 0 10 0\nv 0 0 10\nv 0 0 0\nf 1 3 2\nf 1 2 4\nf 2 3 4\nf 3 1 4\n";
    settings.Input = folder.Write("inward.obj", inward).string();
    // The output goes into the folder that holds the input, so existing files are met there: a
    // bitmap to keep and, below, a link that leads nowhere.
    settings.OutputDir = folder.Path().string();
    folder.Write("textyr2.bmp", "mine");
    // A link to nowhere is no bitmap the viewer can read.
    std::filesystem::create_symlink(folder.Path() / "gone.bmp", folder.Path() / "textyr1.bmp");
    std::vector<std::string> notices;
    const TSummary summary = Convert(settings, nullptr, [&](const std::string& line) { notices.push_back(line); });
    EXPECT_TRUE(summary.TurnedOut);
    // The first notice is the one about the axes, which the other conversion also gives; the
    // second tells of the turn.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_NE(notices[1].find("right side out"), std::string::npos);
    EXPECT_EQ(Read(folder.Path() / "textyr2.bmp"), "mine");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder.Path() / "textyr1.bmp")));
    // The bitmap has replaced the link. Had it been written through the link, the file named by it
    // would have appeared.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "gone.bmp"));
}

// One triangle, placed by a node whose matrix holds a NaN.
const char* const kNotANumberTransformDae = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <library_geometries><geometry id="g"><mesh>
    <source id="p"><float_array id="a" count="9">0 0 0 1 0 0 0 1 0</float_array>
      <technique_common><accessor source="#a" count="3" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="s">
    <node id="n"><matrix>nan 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</matrix><instance_geometry url="#g"/></node>
  </visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";

// What lies at the input path before the conversion starts; Nothing leaves the path free for the
// case of a missing file.
enum class Made { Nothing, File, Folder };

struct BadInput {
    const char* name;
    Made made;
    std::string content;
    std::string reason;  // "{input}" stands for the input's path
    // The cases that need another reader name theirs last; the rest leave it out and are read as
    // OBJ.
    std::string extension = "obj";
};

class ConversionRefuses : public testing::TestWithParam<BadInput> {};

TEST_P(ConversionRefuses, WithOneLineNamingTheFileAndWritesNothing) {
    const BadInput& c = GetParam();
    TempFolder folder;
    TSettings settings;
    // The reader picks its format by the name's ending.
    const std::string extension = std::string(c.name) == "Unsupported" ? "xyz" : c.extension;
    settings.Input = (folder.Path() / ("input." + extension)).string();
    // Write takes a name within the folder, so the path is cut back to its last part.
    if (c.made == Made::File) folder.Write(std::filesystem::path(settings.Input).filename(), c.content);
    if (c.made == Made::Folder) std::filesystem::create_directory(settings.Input);
    settings.OutputDir = (folder.Path() / "out").string();
    std::string reason = c.reason;
    // The marker is 7 characters long and is replaced once. The path differs in each run, so it
    // cannot be written into the case.
    if (const std::size_t at = reason.find("{input}"); at != std::string::npos) reason.replace(at, 7, settings.Input);
    try {
        Convert(settings, nullptr, [](const std::string&) {});
        FAIL() << "converted";
    } catch (const EConvertError& error) {
        // Compares the whole line, so the reason must be the one expected and the path must stand
        // before it exactly once.
        EXPECT_EQ(ErrorLine(error), "spinview-convert: " + settings.Input + ": " + reason);
    }
    // Not even the folder has been made: the refusal comes before the first step of writing.
    EXPECT_FALSE(std::filesystem::exists(settings.OutputDir));
}

// The cases go from the path to the content. 1e39 is beyond the largest float, about 3.4e38, and
// becomes infinite. Three equal NaN corners must be reported as not finite and not as degenerate,
// which is why the weld leaves such a mesh alone. The OFF file names vertex 9 of 3 and must be
// refused, not repaired.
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
                             "the model holds only degenerate triangles"},
                    // Faults a reader or the weld would hide.
                    BadInput{"NotANumber", Made::File, "v nan nan nan\nv nan nan nan\nv nan nan nan\nf 1 2 3\n",
                             "the model has coordinates that are not finite numbers"},
                    BadInput{"NotANumberInANodesTransform", Made::File, kNotANumberTransformDae,
                             "the model has coordinates that are not finite numbers", "dae"},
                    BadInput{"FaceIndexTheReaderMends", Made::File, "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 9\n",
                             "OFF: Vertex index is out of range", "off"}),
    CaseName());

}  // namespace

// The converter's reader is a fresh start of the program that reads: this
// one, here.
int main(int argc, char** argv) {
    // Must come before GoogleTest sees the arguments. ImportModel starts this program again to do
    // the reading; the new process finds its task here and leaves with its status. Without this
    // line it would run the whole suite in place of reading, and the imports in it would start
    // further processes.
    if (const std::optional<int> status = ServeAsReader(argc, argv)) return *status;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
