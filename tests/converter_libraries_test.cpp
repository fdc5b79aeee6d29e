// The converter's libraries as built for Windows: a grid written in two
// formats, read from memory by assimp and simplified by meshoptimizer.
#include "support/case_name.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A flat N x N grid of squares, two triangles each.
constexpr int kSquares = 4;
constexpr unsigned kCorners = (kSquares + 1) * (kSquares + 1);
constexpr unsigned kTriangles = 2 * kSquares * kSquares;

using TTriangle = std::array<std::array<int, 2>, 3>;

std::vector<TTriangle> GridTriangles() {
    std::vector<TTriangle> triangles;
    for (int y = 0; y < kSquares; ++y) {
        for (int x = 0; x < kSquares; ++x) {
            triangles.push_back({{{x, y}, {x + 1, y}, {x + 1, y + 1}}});
            triangles.push_back({{{x, y}, {x + 1, y + 1}, {x, y + 1}}});
        }
    }
    return triangles;
}

std::string GridObj() {
    std::ostringstream text;
    for (int y = 0; y <= kSquares; ++y) {
        for (int x = 0; x <= kSquares; ++x) text << "v " << x << ' ' << y << " 0\n";
    }
    for (const TTriangle& triangle : GridTriangles()) {
        text << 'f';
        for (const auto& corner : triangle) text << ' ' << corner[1] * (kSquares + 1) + corner[0] + 1;
        text << '\n';
    }
    return text.str();
}

std::string GridAsciiStl() {
    std::ostringstream text;
    text << "solid grid\n";
    for (const TTriangle& triangle : GridTriangles()) {
        text << "facet normal 0 0 1\nouter loop\n";
        for (const auto& corner : triangle) text << "vertex " << corner[0] << ' ' << corner[1] << " 0\n";
        text << "endloop\nendfacet\n";
    }
    text << "endsolid grid\n";
    return text.str();
}

struct TFormatCase {
    const char* name;
    const char* hint;
    std::string (*write)();
};

class ConverterLibraries : public testing::TestWithParam<TFormatCase> {};

TEST_P(ConverterLibraries, ImportFromMemoryThenSimplify) {
    const std::string file = GetParam().write();
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(file.data(), file.size(),
                                                       aiProcess_Triangulate | aiProcess_JoinIdenticalVertices, GetParam().hint);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumMeshes, 1u);
    const aiMesh& mesh = *scene->mMeshes[0];
    ASSERT_EQ(mesh.mNumVertices, kCorners);
    ASSERT_EQ(mesh.mNumFaces, kTriangles);

    std::vector<float> positions;
    for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
        positions.insert(positions.end(), {mesh.mVertices[i].x, mesh.mVertices[i].y, mesh.mVertices[i].z});
    }
    std::vector<unsigned> indices;
    for (unsigned i = 0; i < mesh.mNumFaces; ++i) {
        ASSERT_EQ(mesh.mFaces[i].mNumIndices, 3u);
        indices.insert(indices.end(), mesh.mFaces[i].mIndices, mesh.mFaces[i].mIndices + 3);
    }

    // A plane loses nothing to simplification: down to its two corners'
    // triangles, with no error.
    std::vector<unsigned> simplified(indices.size());
    float error = -1;
    const size_t count = meshopt_simplify(simplified.data(), indices.data(), indices.size(), positions.data(), kCorners,
                                          3 * sizeof(float), 6, 0.01f, 0, &error);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(error, 0.0f);
    for (size_t i = 0; i < count; ++i) EXPECT_LT(simplified[i], kCorners);
}

INSTANTIATE_TEST_SUITE_P(Formats, ConverterLibraries,
                         testing::Values(TFormatCase{"Obj", "obj", GridObj}, TFormatCase{"AsciiStl", "stl", GridAsciiStl}),
                         CaseName());

}  // namespace
