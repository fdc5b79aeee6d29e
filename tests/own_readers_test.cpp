// Our readers of STL, PLY and OBJ: on every such model of assimp's test set
// the welded mesh equals the one through assimp, and small files show the
// cases that matter.
#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "OwnReaders.h"
#include "ReadModel.h"
#include "case_name.h"

using namespace convert;

namespace {

const std::filesystem::path kModels = "/usr/share/assimp/models";

enum class TExpect {
    Same,           // the same triangles in the same order, bit for bit
    WithinUlp,      // assimp's parsing of some numbers is off by one unit in the last place
    AnotherOrder,   // the same triangles; assimp's scene lists its meshes in another order
    Refused,        // left to assimp
};

struct TModelCase {
    const char* name;
    const char* file;
    TExpect expect;
    const char* why = "";  // for the cases not the same
};

TTriangleMesh Welded(TTriangleMesh mesh) {
    WeldByPosition(mesh, 4);
    return mesh;
}

using TCornerBits = std::array<std::array<std::uint32_t, 3>, 3>;

std::vector<TCornerBits> TrianglesByPosition(const TTriangleMesh& mesh) {
    std::vector<TCornerBits> triangles;
    for (const TTriangle& t : mesh.Triangles) {
        TCornerBits bits;
        for (int c = 0; c < 3; ++c) bits[c] = std::bit_cast<std::array<std::uint32_t, 3>>(mesh.Positions[t[c]]);
        triangles.push_back(bits);
    }
    return triangles;
}

// Positions apart by at most one unit in the last place, as float bits of
// one sign are ordered as integers.
bool WithinOneUlp(const TPosition& a, const TPosition& b) {
    for (int k = 0; k < 3; ++k) {
        if (a[k] == b[k]) continue;
        if (std::signbit(a[k]) != std::signbit(b[k])) return false;
        const auto x = std::bit_cast<std::int32_t>(a[k]), y = std::bit_cast<std::int32_t>(b[k]);
        if (std::abs(x - y) > 1) return false;
    }
    return true;
}

class OwnReaderOnAssimpModels : public testing::TestWithParam<TModelCase> {};

TEST_P(OwnReaderOnAssimpModels, WeldsToAssimpsMesh) {
    const TModelCase& c = GetParam();
    const std::string path = (kModels / c.file).string();
    const TOwnReader reader = OwnReaderFor(path);
    ASSERT_NE(reader, nullptr);
    const std::string bytes = ReadRegularFile(path);
    TOwnReading ours = reader(bytes, 4);
    if (c.expect == TExpect::Refused) {
        EXPECT_FALSE(ours.Mesh && !ours.Mesh->Triangles.empty()) << c.why;
        return;
    }
    ASSERT_TRUE(ours.Mesh) << ours.Refusal;
    const TTriangleMesh mine = Welded(std::move(*ours.Mesh));
    const TTriangleMesh theirs = Welded(ReadWithAssimp(path, nullptr).Mesh);
    if (c.expect == TExpect::AnotherOrder) {
        std::vector<TCornerBits> a = TrianglesByPosition(mine), b = TrianglesByPosition(theirs);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t t = 0; t < a.size(); ++t)
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(WithinOneUlp(std::bit_cast<TPosition>(a[t][k]), std::bit_cast<TPosition>(b[t][k])))
                    << "triangle " << t;
        return;
    }
    ASSERT_EQ(mine.Triangles, theirs.Triangles);
    ASSERT_EQ(mine.Positions.size(), theirs.Positions.size());
    std::size_t apart = 0;
    for (std::size_t v = 0; v < mine.Positions.size(); ++v) {
        if (std::bit_cast<std::array<std::uint32_t, 3>>(mine.Positions[v]) ==
            std::bit_cast<std::array<std::uint32_t, 3>>(theirs.Positions[v]))
            continue;
        ++apart;
        EXPECT_EQ(c.expect, TExpect::WithinUlp) << "vertex " << v;
        EXPECT_TRUE(WithinOneUlp(mine.Positions[v], theirs.Positions[v])) << "vertex " << v;
    }
    if (c.expect == TExpect::WithinUlp) {
        EXPECT_GT(apart, 0u) << "now exact: mark it Same";
    }
}

const TModelCase kModelCases[] = {
    {"stl_triangle", "STL/triangle.stl", TExpect::Same},
    {"stl_two_solids", "STL/triangle_with_two_solids.stl", TExpect::AnotherOrder},
    {"stl_empty_solid", "STL/triangle_with_empty_solid.stl", TExpect::Same},
    {"stl_wuson", "STL/Wuson.stl", TExpect::Same},
    {"stl_3dsmax", "STL/3DSMaxExport.STL", TExpect::Same},
    {"stl_sphere_with_hole", "STL/sphereWithHole.stl", TExpect::WithinUlp},
    {"stl_spider_binary", "STL/Spider_binary.stl", TExpect::Same},
    {"stl_spider_ascii", "STL/Spider_ascii.stl", TExpect::WithinUlp},
    {"ply_cube_binary", "PLY/cube_binary.ply", TExpect::Same},
    {"ply_cube", "PLY/cube.ply", TExpect::Same},
    {"ply_wuson", "PLY/Wuson.ply", TExpect::WithinUlp},
    {"ply_float_color", "PLY/float-color.ply", TExpect::Same},
    {"ply_cube_uv", "PLY/cube_uv.ply", TExpect::Same},
    {"ply_pond", "PLY/pond.0.ply", TExpect::Refused},
    {"ply_issue623", "PLY/issue623.ply", TExpect::Refused},
    {"ply_points", "PLY/points.ply", TExpect::Refused},
    {"obj_testpoints", "OBJ/testpoints.obj", TExpect::Refused},
    {"obj_point_cloud", "OBJ/point_cloud.obj", TExpect::Refused},
    {"obj_box_longline", "OBJ/box_longline.obj", TExpect::Refused},
    {"obj_regr_3429812", "OBJ/regr_3429812.obj", TExpect::AnotherOrder},
    {"obj_box_without_lineending", "OBJ/box_without_lineending.obj", TExpect::Same},
    {"obj_number_formats", "OBJ/number_formats.obj", TExpect::Refused},
    {"obj_testmixed", "OBJ/testmixed.obj", TExpect::Refused},
    {"obj_empty_mat", "OBJ/empty_mat.obj", TExpect::Same},
    {"obj_concave_polygon", "OBJ/concave_polygon.obj", TExpect::Refused},
    {"obj_cube_mtllib_after_g", "OBJ/cube_mtllib_after_g.obj", TExpect::Same},
    {"obj_box_utf16be", "OBJ/box_UTF16BE.obj", TExpect::Refused},
    {"obj_cube_with_vertexcolors_uni", "OBJ/cube_with_vertexcolors_uni.obj", TExpect::Same},
    {"obj_regr01", "OBJ/regr01.obj", TExpect::AnotherOrder},
    {"obj_space_in_material_name", "OBJ/space_in_material_name.obj", TExpect::Refused},
    {"obj_box_mat_with_spaces", "OBJ/box_mat_with_spaces.obj", TExpect::Same},
    {"obj_cube_with_vertexcolors", "OBJ/cube_with_vertexcolors.obj", TExpect::Same},
    {"obj_testline", "OBJ/testline.obj", TExpect::Refused},
    {"obj_wuson", "OBJ/WusonOBJ.obj", TExpect::WithinUlp},
    {"obj_cube_usemtl", "OBJ/cube_usemtl.obj", TExpect::Same},
    {"obj_box", "OBJ/box.obj", TExpect::Same},
    {"obj_spider", "OBJ/spider.obj", TExpect::AnotherOrder},
    {"obj_multiple_spaces", "OBJ/multiple_spaces.obj", TExpect::Same},
    {"invalid_malformed2", "invalid/malformed2.obj", TExpect::Same},
    {"invalid_malformed", "invalid/malformed.obj", TExpect::Refused},
    {"invalid_empty_ply", "invalid/empty.ply", TExpect::Refused},
    {"invalid_empty_obj", "invalid/empty.obj", TExpect::Refused},
};

INSTANTIATE_TEST_SUITE_P(Models, OwnReaderOnAssimpModels, testing::ValuesIn(kModelCases), CaseName());

}  // namespace
