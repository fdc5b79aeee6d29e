// The converter's libraries as built for Windows: a grid written in a few
// formats, read from memory by assimp and simplified by meshoptimizer. The
// Draco-compressed glTF shows assimp built with the decoder, as on Linux.
#include "support/case_name.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <draco/compression/encode.h>
#include <draco/mesh/triangle_soup_mesh_builder.h>
#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A flat N x N grid of squares, two triangles each.
constexpr int kSquares = 4;
// Neighbouring squares share corners: 4 x 4 squares have 5 x 5 = 25 corners and 2 x 16 = 32
// triangles. The test holds the three formats to these counts after import.
constexpr unsigned kCorners = (kSquares + 1) * (kSquares + 1);
constexpr unsigned kTriangles = 2 * kSquares * kSquares;

using TTriangle = std::array<std::array<int, 2>, 3>;

// Both triangles of a square run counter-clockwise seen from +z, which agrees with the normal 0 0
// 1 that the STL writer states for them.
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
        // OBJ numbers vertices from 1, in the order written above: row by row, x fastest. The
        // corner x = 1, y = 2 is 2 * 5 + 1 + 1 = 12.
        for (const auto& corner : triangle) text << ' ' << corner[1] * (kSquares + 1) + corner[0] + 1;
        text << '\n';
    }
    return text.str();
}

// STL has no shared vertices, so the 25 corners are written 32 * 3 = 96 times; the test gets 25
// back only through the importer's joining step.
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

std::string Base64(const char* data, size_t size) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < size; i += 3) {
        // Without the cast a byte above 127 could be a negative char, whose sign bits would spill
        // over the whole group.
        unsigned group = static_cast<unsigned char>(data[i]) << 16;
        if (i + 1 < size) group |= static_cast<unsigned char>(data[i + 1]) << 8;
        if (i + 2 < size) group |= static_cast<unsigned char>(data[i + 2]);
        // A last group of r bytes gets r + 1 digits and is filled up with '=': one byte left gives
        // two digits and "==", two give three and "=".
        for (size_t k = 0; k < 4; ++k) text += i + k <= size ? digits[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

// The grid as one glTF primitive whose positions and indices exist only in
// its Draco-compressed buffer, embedded as a data URI. The indices are
// 16-bit: this assimp drops decoded indices of Draco's own 32-bit size.
std::string GridDracoGltf() {
    const std::vector<TTriangle> triangles = GridTriangles();
    draco::TriangleSoupMeshBuilder builder;
    builder.Start(static_cast<int>(triangles.size()));
    const int position = builder.AddAttribute(draco::GeometryAttribute::POSITION, 3, draco::DT_FLOAT32);
    for (size_t i = 0; i < triangles.size(); ++i) {
        std::array<std::array<float, 3>, 3> corners;
        for (size_t k = 0; k < 3; ++k) corners[k] = {float(triangles[i][k][0]), float(triangles[i][k][1]), 0.0f};
        builder.SetAttributeValuesForFace(position, draco::FaceIndex(static_cast<uint32_t>(i)), corners[0].data(),
                                          corners[1].data(), corners[2].data());
    }
    // The counts in the glTF text below come from this mesh and not from the grid's constants, as
    // Finalize may merge equal corners into one point.
    const std::unique_ptr<draco::Mesh> mesh = builder.Finalize();
    draco::Encoder encoder;
    draco::EncoderBuffer buffer;
    // An empty text cannot be imported, so a failed encoding shows in the test as a missing scene.
    if (!mesh || !encoder.EncodeMeshToBuffer(*mesh, &buffer).ok()) return {};

    std::ostringstream text;
    // The accessors name no buffer view: they state count and type, and the extension points to
    // the compressed bytes. There the position attribute goes by Draco's own unique id, not by an
    // accessor number.
    text << R"({"asset": {"version": "2.0"},
        "extensionsUsed": ["KHR_draco_mesh_compression"], "extensionsRequired": ["KHR_draco_mesh_compression"],
        "buffers": [{"byteLength": )" << buffer.size() << R"(, "uri": "data:application/octet-stream;base64,)"
         << Base64(buffer.data(), buffer.size()) << R"("}],
        "bufferViews": [{"buffer": 0, "byteLength": )" << buffer.size() << R"(}],
        "accessors": [
            {"componentType": 5126, "count": )" << mesh->num_points() << R"(, "type": "VEC3",
             "min": [0, 0, 0], "max": [)" << kSquares << ", " << kSquares << R"(, 0]},
            {"componentType": 5123, "count": )" << 3 * mesh->num_faces() << R"(, "type": "SCALAR"}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "mode": 4,
            "extensions": {"KHR_draco_mesh_compression": {"bufferView": 0, "attributes": {"POSITION": )"
         << mesh->attribute(position)->unique_id() << R"(}}}}]}],
        "nodes": [{"mesh": 0}], "scenes": [{"nodes": [0]}], "scene": 0})";
    return text.str();
}

struct TFormatCase {
    const char* name;
    // A file in memory has no name, so the importer is told the format by this extension.
    const char* hint;
    // A function and not its text, so that a grid is written and encoded when its test runs, not
    // while the cases are registered.
    std::string (*write)();
};

class ConverterLibraries : public testing::TestWithParam<TFormatCase> {};

TEST_P(ConverterLibraries, ImportFromMemoryThenSimplify) {
    const std::string file = GetParam().write();
    // The importer owns the scene it returns and must outlive the uses of scene and mesh below.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(file.data(), file.size(),
                                                       aiProcess_Triangulate | aiProcess_JoinIdenticalVertices, GetParam().hint);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    // Holding the count to one also makes the access to the first mesh below valid.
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
        // Checked before the copy below, which takes three indices from the face without looking
        // at its size.
        ASSERT_EQ(mesh.mFaces[i].mNumIndices, 3u);
        indices.insert(indices.end(), mesh.mFaces[i].mIndices, mesh.mFaces[i].mIndices + 3);
    }

    // A plane loses nothing to simplification: down to its two corners'
    // triangles, with no error.
    std::vector<unsigned> simplified(indices.size());
    // No error measure is negative, so the 0 expected below shows that the call has written its
    // result.
    float error = -1;
    // The target of 6 counts indices, that is two triangles out of 96 indices. The destination has
    // room for the whole input, as the library asks, and the stride is that of three packed
    // floats.
    const size_t count = meshopt_simplify(simplified.data(), indices.data(), indices.size(), positions.data(), kCorners,
                                          3 * sizeof(float), 6, 0.01f, 0, &error);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(error, 0.0f);
    // Simplifying picks among the vertices given and makes no new ones, so the indices still refer
    // to the 25 positions.
    for (size_t i = 0; i < count; ++i) EXPECT_LT(simplified[i], kCorners);
}

INSTANTIATE_TEST_SUITE_P(Formats, ConverterLibraries,
                         testing::Values(TFormatCase{"Obj", "obj", GridObj}, TFormatCase{"AsciiStl", "stl", GridAsciiStl},
                                         TFormatCase{"DracoGltf", "gltf", GridDracoGltf}),
                         CaseName());

}  // namespace
