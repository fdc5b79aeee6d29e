#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "case_name.h"
#include "mesh/Mesh.h"
#include "mesh_loading.h"

using namespace platform;
using namespace meshtest;

namespace {

const char* const kOneTriangle = "3\n0 0 0\n1 0 0\n0 1 0\n1\n0 1 2\n";

TEST(MeshLoader, ReadsTheExampleTriangle) {
    TGLMesh1 mesh;
    ASSERT_EQ(Load(mesh, kOneTriangle), std::nullopt);
    EXPECT_EQ(mesh.VertexCount, 3);
    EXPECT_EQ(mesh.FaceCount, 1);
    ASSERT_EQ(mesh.Faces.size(), 1u);
    EXPECT_EQ(mesh.Faces[0].Normal, (TVector3{0, 0, 1}));
    EXPECT_EQ(mesh.Vertices[1].Position, (TVector3{1, 0, 0}));
    EXPECT_EQ(mesh.Vertices[2].Normal, (TVector3{0, 0, 1}));
    EXPECT_EQ(mesh.Mode, 0u);
    EXPECT_EQ(mesh.Smooth, 0u);
}

// Bytes the mesh's arrays have taken.
std::size_t HeldBytes(const TGLMesh1& mesh) {
    return mesh.Vertices.capacity() * sizeof(TMeshVertex) + mesh.Faces.capacity() * sizeof(TMeshFace) +
           mesh.UseCounts.capacity() * sizeof(mesh.UseCounts[0]);
}

TEST_P(MeshLoaderCases, GivesCountsOrError) {
    const LoadCase& c = GetParam();
    TGLMesh1 mesh;
    const auto error = Load(mesh, c.text, c.memoryLimit);
    if (c.error) {
        EXPECT_EQ(error, std::optional<std::string>(c.error));
    } else {
        EXPECT_EQ(error, std::nullopt);
    }
    EXPECT_EQ(mesh.VertexCount, c.vertexCount);
    EXPECT_EQ(mesh.FaceCount, c.faceCount);
    // A failed load keeps the counts as read, but only what was filled.
    if (!c.error) {
        EXPECT_EQ(mesh.Vertices.size(), c.verticesHeld);
    }
    EXPECT_EQ(mesh.Faces.size(), c.facesHeld);
    for (const TMeshFace& face : mesh.Faces)
        for (const auto corner : face.Corners) {
            EXPECT_LT(corner, mesh.VertexCount);
            EXPECT_LT(corner, mesh.Vertices.size());
        }
    // Whatever the counts claim, the arrays take a few bytes for each
    // character of the file, and a few records more.
    EXPECT_LE(HeldBytes(mesh), 6 * c.text.size() + 256);
}

INSTANTIATE_TEST_SUITE_P(
    Mesh, MeshLoaderCases,
    testing::Values(
        LoadCase{"TrailingRemarksAreIgnored", "3 vertices\n0 0 0 9\n1 0 0 x\n0 1 0 # c\n1\n0 1 2 extra\n", 3, 1, 3, 1,
                 nullptr},
        LoadCase{"EmptyFile", "", 0, 0, 0, 0, nullptr},
        LoadCase{"BothCountsZero", "0\n0\n", 0, 0, 0, 0, nullptr},
        LoadCase{"EndsAfterVertices", "2\n1 2 3\n4 5 6\n", 2, 0, 2, 0, nullptr},
        // The first line skip runs to the end: no vertex record is left.
        LoadCase{"CarriageReturnOnlyLines", "3\r0 0 0\r1 0 0\r0 1 0\r1\r0 1 2\r", 3, 0, 0, 0, nullptr},
        LoadCase{"FinalLineWithoutBreak", kVertices3 + "1\n0 1 2", 3, 1, 3, 1, nullptr},
        LoadCase{"NumbersSpreadOverLines", "3\n0\n0\n0\n1 0 0\n0 1 0\n1\n0\n1\n2\n", 3, 1, 3, 1, nullptr},
        LoadCase{"MissingFacesAreCountedNotHeld", kVertices3 + "2\n0 1 2\n", 3, 2, 3, 1, nullptr},
        LoadCase{"CutInsideTheVertexRecords", "5\n0 0 0\n1 0 0\n0 1", 5, 0, 3, 0, nullptr},
        // The cut face reads as 0 2 0 and is held; the two after it are not.
        LoadCase{"CutInsideTheFaceRecords", kVertices3 + "4\n0 1 2\n0 2", 3, 4, 3, 2, nullptr},
        LoadCase{"NegativeCountsAllocateNothing", "-5\n-3\n", -5, -3, 0, 0, nullptr},
        LoadCase{"IndexModulo65536", kVertices3 + "1\n65536 65537 2\n", 3, 1, 3, 1, nullptr},
        LoadCase{"DecimalComma", "3\n0 0,5 0\n1 0 0\n0 1 0\n1\n0 1 2\n", 3, 0, 0, 0, "Invalid numeric input"},
        LoadCase{"MalformedVertexCount", "three\n", 0, 0, 0, 0, "Invalid numeric input"},
        LoadCase{"MalformedFaceFailsPartWay", kVertices3 + "3\n0 1 2\n0 1 b\n0 1 2\n", 3, 3, 3, 1,
                 "Invalid numeric input"},
        LoadCase{"IndexAtVertexCount", kVertices3 + "2\n0 1 2\n0 1 3\n", 3, 2, 3, 1,
                 "Vertex index 3 of face 1 is out of range"},
        LoadCase{"NegativeIndexWrapsPastTheEnd", kVertices3 + "1\n0 -1 2\n", 3, 1, 3, 0,
                 "Vertex index 65535 of face 0 is out of range"},
        LoadCase{"FacesWithoutVertices", "0\n1\n0 0 0\n", 0, 1, 0, 0, "Vertex index 0 of face 0 is out of range"},
        // Faces after the end name vertex 0, which is not there.
        LoadCase{"MissingFacesWithoutVertices", "-2\n5\n", -2, 5, 0, 0, "Vertex index 0 of face 0 is out of range"},
        LoadCase{"HugeVertexCount", "2147483647\n", 2147483647, 0, 0, 0, "Out of memory"},
        LoadCase{"HugeFaceCount", "0\n2147483647\n", 0, 2147483647, 0, 0, "Out of memory"}),
    CaseName());

TEST(MeshLoader, CountsBeyondTheMemoryLimitFailWithoutAllocating) {
    TGLMesh1 mesh;
    EXPECT_EQ(Load(mesh, "1000\n", 1000), std::optional<std::string>("Out of memory"));
    EXPECT_TRUE(mesh.Vertices.empty());
    EXPECT_EQ(Load(mesh, "10\n", 1000), std::nullopt);
    EXPECT_EQ(mesh.VertexCount, 10);
    EXPECT_EQ(Load(mesh, "1\n0 0 0\n100\n", 1000), std::optional<std::string>("Out of memory"));
    EXPECT_EQ(mesh.Faces.capacity(), 0u);
}

TEST(MeshLoader, AReadErrorWhereTheFacesBeginIsRaised) {
    // The text, then a failing read: not the end of the file, after which
    // the faces would read as zeros.
    class FailingAfterText final : public TByteSource {
    public:
        explicit FailingAfterText(std::string_view text) : text_(text), size_(text.size() + 100) {}
        std::size_t Read(std::byte* dst, std::size_t n) override {
            const std::size_t got = text_.Read(dst, n);
            if (got == 0) throw EInOutError(ioerr::AccessDenied);
            return got;
        }
        std::uint64_t Size() const override { return size_; }

    private:
        TMemorySource text_;
        std::uint64_t size_;
    };
    // The error must strike between two records, after a read that filled
    // the reader's buffer: texts of every power-of-two size a buffer may have.
    const std::string records = kVertices3 + "5\n";
    for (std::size_t size = 4096; size <= (std::size_t{4} << 20); size *= 2) {
        const std::string text = std::string(size - records.size(), ' ') + records;
        FailingAfterText source(text);
        TTextReader reader(source);
        TGLMesh1 mesh;
        try {
            mesh.ReadFromText(reader, kPlenty);
            ADD_FAILURE() << "loaded " << size << " bytes";
        } catch (const EInOutError& error) {
            EXPECT_EQ(error.Message(), "File access denied");
        }
        EXPECT_TRUE(mesh.Faces.empty());
    }
}

TEST(MeshLoader, MissingFileLeavesTheMeshEmpty) {
    TGLMesh1 mesh;
    try {
        mesh.LoadFromFile("no-such-mesh-file");
        ADD_FAILURE();
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Message(), "File not found");
    }
    EXPECT_EQ(mesh.VertexCount, 0);
    EXPECT_EQ(mesh.FaceCount, 0);
}

TEST(FaceNormal, FollowsTheCornerOrder) {
    const struct {
        TVector3 a, b, c, normal;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}},
        {{0, 0, 0}, {0, 3, 0}, {0, 0, 4}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        TVector3 normal{9, 9, 9};
        FaceNormal(c.a, c.b, c.c, normal);
        EXPECT_EQ(normal, c.normal);
    }
}

TEST(FaceNormal, EvaluatesAtExtendedPrecision) {
    // nx = 4097 * 4097 - 4096 * 4098 = 1, but both products round to the
    // same single: 32-bit arithmetic would make this face degenerate.
    TVector3 normal{};
    FaceNormal({0, 4097, 4096}, {0, 0, 0}, {0, -4098, -4097}, normal);
    EXPECT_EQ(normal, (TVector3{1, 0, 0}));
}

TEST(VertexNormals, AverageTheFacesAroundAVertex) {
    // Two triangles sharing the edge (0,0,0)-(0,1,0), in the planes z = 0 and x = 0.
    TGLMesh1 mesh;
    ASSERT_EQ(Load(mesh, "4\n0 0 0\n0 1 0\n1 0 0\n0 0 1\n2\n0 2 1\n0 1 3\n"), std::nullopt);
    EXPECT_EQ(mesh.Faces[0].Normal, (TVector3{0, 0, 1}));
    EXPECT_EQ(mesh.Faces[1].Normal, (TVector3{1, 0, 0}));
    for (const int shared : {0, 1}) {
        EXPECT_EQ(mesh.Vertices[shared].Normal, (TVector3{0.5f, 0, 0.5f}));
        const TVector3& n = mesh.Vertices[shared].Normal;
        EXPECT_NEAR(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 0.7071, 1e-4);
    }
    EXPECT_EQ(mesh.Vertices[2].Normal, mesh.Faces[0].Normal);
    EXPECT_EQ(mesh.Vertices[3].Normal, mesh.Faces[1].Normal);
    // Counted beside the sums: no counters of its own per vertex.
    EXPECT_TRUE(mesh.UseCounts.empty());
}

TEST(VertexNormals, FacesAfterTheEndCountAsIfWrittenOut) {
    // Each file's faces after its end, written out as 0 0 0, must give the
    // same normals: vertex 0 used by faces the file holds or not, finite or
    // not.
    const struct {
        std::string vertices;
        std::string faces;  // the faces the file holds
        int missing;
    } cases[] = {
        {kVertices3, "0 1 2\n", 2},
        {kVertices3, "1 2 1\n2 1 0\n", 1},
        {kVertices3, "1 2 1\n", 1},
        {"3\n1e999 0 0\n1 0 0\n0 1 0\n", "1 2 1\n", 3},
        // More corners on vertex 0 than a single counts exactly.
        {kVertices3, "0 1 2\n0 1 2\n0 1 2\n", 5600000},
    };
    for (const auto& c : cases) {
        const std::string count = std::to_string(c.missing + std::count(c.faces.begin(), c.faces.end(), '\n'));
        std::string written = c.vertices + count + "\n" + c.faces;
        for (int i = 0; i < c.missing; ++i) written += "0 0 0\n";
        TGLMesh1 cut, full;
        ASSERT_EQ(Load(cut, c.vertices + count + "\n" + c.faces), std::nullopt);
        ASSERT_EQ(Load(full, written), std::nullopt);
        EXPECT_EQ(cut.FaceCount, full.FaceCount);
        ASSERT_EQ(cut.Vertices.size(), full.Vertices.size());
        for (std::size_t i = 0; i < cut.Vertices.size(); ++i)
            EXPECT_EQ(std::memcmp(&cut.Vertices[i].Normal, &full.Vertices[i].Normal, sizeof(TVector3)), 0)
                << "vertex " << i << " of " << c.vertices << count << "\n" << c.faces;
    }
}

TEST(VertexNormals, CountBeyond255CornersOnOneVertex) {
    // 300 faces fan around vertex 0; every face has the normal (0, 0, 1).
    std::string text = "302\n0 0 0\n";
    for (int i = 0; i <= 300; ++i)
        text += std::to_string(std::cos(i * 0.01)) + " " + std::to_string(std::sin(i * 0.01)) + " 0\n";
    text += "300\n";
    for (int i = 1; i <= 300; ++i) text += "0 " + std::to_string(i) + " " + std::to_string(i + 1) + "\n";
    TGLMesh1 mesh;
    ASSERT_EQ(Load(mesh, text), std::nullopt);
    EXPECT_FLOAT_EQ(mesh.Vertices[0].Normal[2], 1.0f);
}

// What x86 gives for 0 / 0, the normal of a vertex without faces, which
// every processor must store.
constexpr std::uint32_t kIndefinite = 0xffc00000;

bool IsIndefinite(const TVector3& normal) {
    return std::all_of(normal.begin(), normal.end(), [](float c) { return std::bit_cast<std::uint32_t>(c) == kIndefinite; });
}

// The averages as defined: sums in place in the order of the faces and
// their corners, then one division each, 0 / 0 as x86 gives it.
std::vector<TVector3> AveragedInPlace(const TGLMesh1& mesh) {
    std::vector<TVector3> sums(mesh.Vertices.size(), TVector3{0, 0, 0});
    std::vector<std::uint64_t> counts(mesh.Vertices.size(), 0);
    for (const TMeshFace& face : mesh.Faces)
        for (const auto corner : face.Corners) {
            for (int k = 0; k < 3; ++k) sums[corner][k] += face.Normal[k];
            ++counts[corner];
        }
    for (std::size_t i = 0; i < sums.size(); ++i)
        for (float& component : sums[i])
            component = counts[i] == 0 ? std::bit_cast<float>(kIndefinite) : component / static_cast<float>(counts[i]);
    return sums;
}

TEST(VertexNormals, SumInTheOrderOfTheFaces) {
    // Normals of very different magnitudes, so that another order of the
    // additions would give other bits; corners repeated within a face, and
    // vertices that no face uses.
    std::mt19937 random(99);
    std::uniform_int_distribution<int> corner(0, 39), exponent(-30, 30);
    std::uniform_real_distribution<float> component(-1, 1);
    TGLMesh1 mesh;
    mesh.Vertices.resize(45);
    for (int i = 0; i < 5000; ++i) {
        TMeshFace face{};
        for (auto& c : face.Corners) c = static_cast<std::uint16_t>(corner(random));
        if (i % 7 == 0) face.Corners[1] = face.Corners[0];
        for (float& c : face.Normal) c = std::ldexp(component(random), exponent(random));
        mesh.Faces.push_back(face);
    }
    const std::vector<TVector3> expected = AveragedInPlace(mesh);
    mesh.ComputeVertexNormals();
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::memcmp(&mesh.Vertices[i].Normal, &expected[i], sizeof(TVector3)), 0) << "vertex " << i;
}

TEST(VertexNormals, CountExactBeyond2To24Corners) {
    // 2^24 + 2 corners on one vertex: the sum of their normals stops at
    // 2^24, and the count must not. Vertex 1 has no faces.
    TGLMesh1 mesh;
    mesh.Vertices.resize(2);
    mesh.Faces.assign(((std::size_t{1} << 24) + 2) / 3, TMeshFace{{0, 0, 0}, {1, 0, 0}});
    mesh.ComputeVertexNormals();
    EXPECT_EQ(mesh.Vertices[0].Normal[0], 16777216.0f / 16777218.0f);
    EXPECT_TRUE(IsIndefinite(mesh.Vertices[1].Normal));
    EXPECT_EQ(mesh.UseCounts, (std::vector<std::uint64_t>{0, 0}));
}

TEST(VertexNormals, VerticesWithoutFacesGetTheBitsOf0By0) {
    TGLMesh1 mesh;
    ASSERT_EQ(Load(mesh, "2\n1 2 3\n4 5 6\n0\n"), std::nullopt);
    EXPECT_TRUE(IsIndefinite(mesh.Vertices[0].Normal));
    // Past the vertices that 16-bit corners can name.
    mesh.Vertices.resize(65537);
    mesh.Faces = {TMeshFace{{0, 1, 65535}, {0, 0, 1}}};
    mesh.ComputeVertexNormals();
    EXPECT_EQ(mesh.Vertices[65535].Normal, (TVector3{0, 0, 1}));
    EXPECT_TRUE(IsIndefinite(mesh.Vertices[65536].Normal));
}

TEST(VertexNormals, InfiniteCoordinatesGiveTheNaNsOfX86) {
    // inf - inf and 0 * inf in the face normal: NaNs down to the vertices.
    TGLMesh1 mesh;
    ASSERT_EQ(Load(mesh, "3\n0 0 0\n1e999 0 0\n0 1 0\n1\n0 1 2\n"), std::nullopt);
    EXPECT_TRUE(IsIndefinite(mesh.Faces[0].Normal));
    for (const TMeshVertex& vertex : mesh.Vertices) EXPECT_TRUE(IsIndefinite(vertex.Normal));
}

TEST(Mesh, ClearEmptiesEverything) {
    TGLMesh1 mesh;
    ASSERT_EQ(Load(mesh, kOneTriangle), std::nullopt);
    mesh.Clear();
    EXPECT_EQ(mesh.VertexCount, 0);
    EXPECT_EQ(mesh.FaceCount, 0);
    EXPECT_TRUE(mesh.Vertices.empty());
    EXPECT_TRUE(mesh.Faces.empty());
}

}  // namespace
