// The writer of the mesh text format, read back by the viewer's own loader.
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "case_name.h"
#include "mesh/Mesh.h"
#include "mesh/MeshWriter.h"

namespace {

using Positions = std::vector<std::array<float, 3>>;
using Faces = std::vector<TMeshCorners>;

// Writes the text to a file of its own and loads it as the viewer does.
TGLMesh1 LoadText(const std::string& text) {
    // A random number in the name keeps test processes that run at the same time from writing to
    // each other's file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("spinview-writer-" + std::to_string(std::random_device{}()));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the loader opens it. Binary mode keeps line breaks as written on platforms that
    // would otherwise translate them.
    std::ofstream(path, std::ios::binary) << text;
    TGLMesh1 mesh;
    try {
        mesh.LoadFromFile(path.string());
    } catch (...) {
        // The file is removed on the failing path too; the rethrow then lets the loader's own
        // error fail the test.
        std::filesystem::remove(path);
        throw;
    }
    std::filesystem::remove(path);
    return mesh;
}

void ExpectSameMesh(const TGLMesh1& mesh, const Positions& positions, const Faces& faces) {
    // A count mismatch returns from this helper at once, before the loops below index the mesh by
    // the expected sizes.
    ASSERT_EQ(mesh.VertexCount, static_cast<std::int32_t>(positions.size()));
    ASSERT_EQ(mesh.FaceCount, static_cast<std::int32_t>(faces.size()));
    // Positions are compared as bytes, since == would take -0 and 0 for equal and miss a lost
    // sign.
    for (std::size_t i = 0; i < positions.size(); ++i)
        EXPECT_EQ(std::memcmp(mesh.Vertices[i].Position.data(), positions[i].data(), sizeof(TVector3)), 0)
            << "vertex " << i << " reads back as " << mesh.Vertices[i].Position[0] << " "
            << mesh.Vertices[i].Position[1] << " " << mesh.Vertices[i].Position[2];
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.Faces[i].Corners[k], faces[i][k]) << "face " << i;
}

TEST(MeshWriter, WritesTheExampleTriangleAsPlainLines) {
    EXPECT_EQ(MeshText(Positions{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, Faces{{0, 1, 2}}),
              "3\n0 0 0\n1 0 0\n0 1 0\n1\n0 1 2\n");
}

TEST(MeshWriter, AwkwardSinglesReadBackBitForBit) {
    using Limits = std::numeric_limits<float>;
    const std::vector<float> awkward = {
        -0.0f, Limits::denorm_min(), -Limits::denorm_min(), Limits::min() / 3, Limits::min(),
        Limits::max(), Limits::lowest(), Limits::epsilon(), 1e-7f, 1e10f, 123456792.0f,
        0.1f, 1.0f / 3, -2.5e-38f, 16777217.0f, std::nextafter(1.0f, 2.0f), 0.000047f, 3.4e38f};
    // Offsets 5 and 11, wrapping at the 18 values, put each value once into x, y and z. Vertex 0,
    // for example, gets -0, the largest single and 0.1.
    Positions positions;
    for (std::size_t i = 0; i < awkward.size(); ++i)
        positions.push_back({awkward[i], awkward[(i + 5) % awkward.size()], awkward[(i + 11) % awkward.size()]});
    // Corner 17 names the last of the 18 vertices, the highest index allowed here.
    const Faces faces{{0, 1, 2}, {17, 16, 15}};
    const std::string text = MeshText(positions, faces);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    ExpectSameMesh(LoadText(text), positions, faces);
}

// A mesh of the greatest size the writer accepts: corner 65535 must survive both the writer's
// range check and the loader's 16-bit corners. The positions differ from vertex to vertex, so a
// shifted or dropped record would show.
TEST(MeshWriter, EveryCornerOfTheFullIndexRangeReadsBack) {
    Positions positions(kMaxMeshVertices);
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = {static_cast<float>(i) * 0.001f, -static_cast<float>(i), 1.0f / static_cast<float>(i + 1)};
    const Faces faces{{65535, 0, 1}, {65534, 65535, 32768}};
    ExpectSameMesh(LoadText(MeshText(positions, faces)), positions, faces);
}

// Calls the work for the highest index first, so that pieces joined in
// the order they were formatted would show.
void Backwards(std::size_t count, const std::function<void(std::size_t)>& work) {
    while (count > 0) work(--count);
}

// Formats each mesh twice, once with the pieces run from last to first and once with the default
// runner, and expects identical text. The sizes fall on, just below and just above piece
// boundaries: 3 * 4096 + 5 vertices make three full pieces and a rest of five.
TEST(MeshWriter, PiecesFormattedApartJoinAsOneText) {
    // Around the sizes of the pieces the text is formatted in.
    for (const std::size_t vertices : {0, 1, 4095, 4096, 4097, 3 * 4096 + 5})
        for (const std::size_t faces : {0, 1, 8192, 8193, 2 * 8192 + 1}) {
            // Faces without vertices have no valid corner: MeshText would refuse them, and the
            // remainders below would divide by zero.
            if (vertices == 0 && faces > 0) continue;
            Positions positions(vertices);
            for (std::size_t i = 0; i < vertices; ++i)
                positions[i] = {static_cast<float>(i) / 7, -static_cast<float>(i), 1e-3f * static_cast<float>(i)};
            Faces corners(faces);
            for (std::size_t i = 0; i < faces; ++i) {
                const auto corner = static_cast<std::uint32_t>(i % vertices);
                // Remainders keep each corner below the vertex count while varying the digits.
                // With 4095 vertices, face 5000 gets 905, 2240, 905.
                corners[i] = {corner, static_cast<std::uint32_t>((i * 7) % vertices), corner};
            }
            const std::string text = MeshText(positions, corners, Backwards);
            EXPECT_EQ(text, MeshText(positions, corners)) << vertices << " vertices, " << faces << " faces";
        }
}

struct Refusal {
    const char* name;
    Positions positions;
    Faces faces;
};

class MeshWriterRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(MeshWriterRefuses, WhatCannotBeReadBack) {
    EXPECT_THROW(MeshText(GetParam().positions, GetParam().faces), std::invalid_argument);
    // Before any piece is formatted.
    bool formatted = false;
    // This runner only records that it was called and does no work. The flag staying false shows
    // that the whole mesh is checked before the first piece is handed out.
    EXPECT_THROW(MeshText(GetParam().positions, GetParam().faces,
                          [&](std::size_t, const std::function<void(std::size_t)>&) { formatted = true; }),
                 std::invalid_argument);
    EXPECT_FALSE(formatted);
}

const Positions kTriangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};

// Each case breaks one rule and keeps the others, so that no other check can cause the refusal.
// The first has one vertex too many but valid corners, the NaN case has no faces at all, and
// corner 3 is the first index past a triangle's 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    Mesh, MeshWriterRefuses,
    testing::Values(Refusal{"MoreVerticesThanCornersName", Positions(kMaxMeshVertices + 1), Faces{{0, 1, 2}}},
                    Refusal{"Infinity", {{0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}, {0, 1, 0}},
                            Faces{{0, 1, 2}}},
                    Refusal{"NotANumber", {{0, 0, std::numeric_limits<float>::quiet_NaN()}}, Faces{}},
                    Refusal{"CornerAtTheVertexCount", kTriangle, Faces{{0, 1, 3}}},
                    Refusal{"CornerWithoutVertices", Positions{}, Faces{{0, 0, 0}}}),
    CaseName());

}  // namespace
