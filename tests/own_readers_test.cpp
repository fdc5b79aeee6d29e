// Our readers of STL, PLY and OBJ: on every such model of assimp's test set
// the welded mesh equals the one through assimp, and small files show the
// cases that matter.
#include <algorithm>
#include <bit>
#include <charconv>
#include <tuple>
#include <limits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "OwnReaders.h"
#include "ReadModel.h"
#include "Weld.h"
#include "case_name.h"

using namespace convert;

namespace {

// The tests need assimp's models installed in this folder. The cases below name their files
// relative to it, and ListsEveryStlPlyAndObjModelOfTheSet walks it to find any the table lacks.
const std::filesystem::path kModels = "/usr/share/assimp/models";

// How closely the welded meshes must match, which picks the branch in ExpectWeldsLikeAssimp. Same
// and WithinUlp both demand equal triangle indices; AnotherOrder compares sorted triangles by
// position and allows one unit as well; Refused never asks assimp.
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
    // Printed only when a file marked Refused gives triangles after all; for the other kinds it
    // explains the entry to the reader.
    const char* why = "";  // for the cases not the same
};
// Cases show by name, not by their bytes.
void PrintTo(const TModelCase& c, std::ostream* out) { *out << c.name; }

TTriangleMesh Welded(TTriangleMesh mesh) {
    WeldByPosition(mesh, 4);
    return mesh;
}

using TCornerBits = std::array<std::array<std::uint32_t, 3>, 3>;

// Positions take the place of indices, so two meshes that number their vertices differently still
// give the same triangles. The bits, unlike floats, have an order without exceptions, which the
// sort of the AnotherOrder case needs: a NaN would break it.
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
        // Equal values pass first, which also lets 0 and -0 through; the sign test below would
        // part them.
        if (a[k] == b[k]) continue;
        if (std::signbit(a[k]) != std::signbit(b[k])) return false;
        const auto x = std::bit_cast<std::int32_t>(a[k]), y = std::bit_cast<std::int32_t>(b[k]);
        // With the signs alike the difference cannot overflow. 0x3F800000 and 0x3F800001 are
        // neighbours and pass; 0x3F800002 is two units from the first and fails.
        if (std::abs(x - y) > 1) return false;
    }
    return true;
}

// Our reader's welded mesh against assimp's, as expect says.
void ExpectWeldsLikeAssimp(const std::string& path, TExpect expect, const char* why) {
    const TOwnReader reader = OwnReaderFor(path);
    ASSERT_NE(reader, nullptr);
    TReaderLimits inProcess;
    const std::string bytes = ReadRegularFile(path, inProcess);
    TOwnReading ours = reader(bytes, 4);
    if (expect == TExpect::Refused) {
        // A mesh without triangles passes as a refusal too; only triangles read from such a file
        // fail the case.
        EXPECT_FALSE(ours.Mesh && !ours.Mesh->Triangles.empty()) << why;
        return;
    }
    ASSERT_TRUE(ours.Mesh) << ours.Refusal;
    // Welding both sides takes away the difference in how each reader repeats shared vertices. The
    // mesh is moved out, so ours must not be read after this.
    const TTriangleMesh mine = Welded(std::move(*ours.Mesh));
    const TTriangleMesh theirs = Welded(ReadWithAssimp(path, inProcess, nullptr).Mesh);
    if (expect == TExpect::AnotherOrder) {
        std::vector<TCornerBits> a = TrianglesByPosition(mine), b = TrianglesByPosition(theirs);
        // Sorting removes the order of the triangles but not that of the corners within one: the
        // same three corners begun at another one remain a different triangle.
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
        // Compared as bits, 0 and -0 differ: that fails a case marked Same, though WithinOneUlp
        // takes it.
        if (std::bit_cast<std::array<std::uint32_t, 3>>(mine.Positions[v]) ==
            std::bit_cast<std::array<std::uint32_t, 3>>(theirs.Positions[v]))
            continue;
        ++apart;
        EXPECT_EQ(expect, TExpect::WithinUlp) << "vertex " << v;
        EXPECT_TRUE(WithinOneUlp(mine.Positions[v], theirs.Positions[v])) << "vertex " << v;
    }
    // A WithinUlp case without any difference fails, so the table cannot keep an allowance that is
    // no longer needed.
    if (expect == TExpect::WithinUlp) {
        EXPECT_GT(apart, 0u) << "now exact: mark it Same";
    }
}

class OwnReaderOnAssimpModels : public testing::TestWithParam<TModelCase> {};

TEST_P(OwnReaderOnAssimpModels, WeldsToAssimpsMesh) {
    ExpectWeldsLikeAssimp((kModels / GetParam().file).string(), GetParam().expect, GetParam().why);
}

// Names label the cases and files are relative to kModels. Each STL, PLY and OBJ model of the set
// must stand here exactly once, as the completeness test below compares the two sorted lists with
// repeats included.
const TModelCase kModelCases[] = {
    {"stl_triangle", "STL/triangle.stl", TExpect::Same},
    {"stl_two_solids", "STL/triangle_with_two_solids.stl", TExpect::AnotherOrder,
     "assimp makes a mesh of each solid, which its scene lists last to first"},
    {"stl_empty_solid", "STL/triangle_with_empty_solid.stl", TExpect::Same},
    {"stl_wuson", "STL/Wuson.stl", TExpect::Same},
    {"stl_3dsmax", "STL/3DSMaxExport.STL", TExpect::Same},
    {"stl_sphere_with_hole", "STL/sphereWithHole.stl", TExpect::WithinUlp,
     "assimp's parsing of decimal numbers misses the nearest float by one unit at times"},
    {"stl_spider_binary", "STL/Spider_binary.stl", TExpect::Same},
    {"stl_spider_ascii", "STL/Spider_ascii.stl", TExpect::WithinUlp,
     "assimp's parsing of decimal numbers misses the nearest float by one unit at times"},
    {"ply_cube_binary", "PLY/cube_binary.ply", TExpect::Same},
    {"ply_cube", "PLY/cube.ply", TExpect::Same},
    {"ply_wuson", "PLY/Wuson.ply", TExpect::WithinUlp,
     "assimp's parsing of decimal numbers misses the nearest float by one unit at times"},
    {"ply_float_color", "PLY/float-color.ply", TExpect::Same},
    {"ply_cube_uv", "PLY/cube_uv.ply", TExpect::Same},
    {"ply_pond", "PLY/pond.0.ply", TExpect::Refused, "points alone: no face element"},
    {"ply_indices_listed_with_the_vertices", "PLY/issue623.ply", TExpect::Refused,
     "a vertex index list on the vertices, no face element: assimp finds no faces either"},
    {"ply_points", "PLY/points.ply", TExpect::Refused, "points alone: no face element"},
    {"obj_testpoints", "OBJ/testpoints.obj", TExpect::Refused, "points"},
    {"obj_point_cloud", "OBJ/point_cloud.obj", TExpect::Refused, "points alone"},
    {"obj_box_longline", "OBJ/box_longline.obj", TExpect::Same},
    {"obj_regr_3429812", "OBJ/regr_3429812.obj", TExpect::AnotherOrder,
     "assimp makes a mesh of each group, which its scene lists last to first"},
    {"obj_box_without_lineending", "OBJ/box_without_lineending.obj", TExpect::Same},
    {"obj_number_formats", "OBJ/number_formats.obj", TExpect::Refused,
     "numbers followed by text (3.1+e2), which assimp reads up to the text"},
    {"obj_testmixed", "OBJ/testmixed.obj", TExpect::Refused, "points and lines"},
    {"obj_empty_mat", "OBJ/empty_mat.obj", TExpect::Same},
    {"obj_concave_polygon", "OBJ/concave_polygon.obj", TExpect::WithinUlp,
     "assimp's parsing of decimal numbers misses the nearest float by one unit at times"},
    {"obj_cube_mtllib_after_g", "OBJ/cube_mtllib_after_g.obj", TExpect::Same},
    {"obj_box_utf16be", "OBJ/box_UTF16BE.obj", TExpect::Refused, "UTF-16 text, with its byte order mark"},
    {"obj_cube_with_vertexcolors_uni", "OBJ/cube_with_vertexcolors_uni.obj", TExpect::Same},
    {"obj_regr01", "OBJ/regr01.obj", TExpect::AnotherOrder,
     "assimp makes a mesh of each group and material, in an order of its own"},
    {"obj_space_in_material_name", "OBJ/space_in_material_name.obj", TExpect::WithinUlp,
     "assimp's parsing of decimal numbers misses the nearest float by one unit at times"},
    {"obj_box_mat_with_spaces", "OBJ/box_mat_with_spaces.obj", TExpect::Same},
    {"obj_cube_with_vertexcolors", "OBJ/cube_with_vertexcolors.obj", TExpect::Same},
    {"obj_testline", "OBJ/testline.obj", TExpect::Refused, "lines"},
    {"obj_wuson", "OBJ/WusonOBJ.obj", TExpect::WithinUlp,
     "assimp's parsing of decimal numbers misses the nearest float by one unit at times"},
    {"obj_cube_usemtl", "OBJ/cube_usemtl.obj", TExpect::Same},
    {"obj_box", "OBJ/box.obj", TExpect::Same},
    {"obj_spider", "OBJ/spider.obj", TExpect::AnotherOrder,
     "assimp makes a mesh of each group and material, in an order of its own"},
    {"obj_multiple_spaces", "OBJ/multiple_spaces.obj", TExpect::Same},
    {"invalid_malformed2", "invalid/malformed2.obj", TExpect::Same},
    {"invalid_malformed", "invalid/malformed.obj", TExpect::Refused,
     "a face naming a vertex the file does not have, and an index 0"},
    {"invalid_empty_ply", "invalid/empty.ply", TExpect::Refused, "an empty file"},
    {"invalid_empty_obj", "invalid/empty.obj", TExpect::Refused, "an empty file"},
};

INSTANTIATE_TEST_SUITE_P(Models, OwnReaderOnAssimpModels, testing::ValuesIn(kModelCases), CaseName());

TEST(OwnReaderOnAssimpModels, ListsEveryStlPlyAndObjModelOfTheSet) {
    std::vector<std::string> listed, found;
    for (const TModelCase& c : kModelCases) listed.push_back(c.file);
    // The walk picks files by OwnReaderFor, the same call that chooses the reader in the tests, so
    // a model with no reader of ours needs no entry. A listed file that is gone fails as well.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kModels))
        if (entry.is_regular_file() && OwnReaderFor(entry.path().string()))
            found.push_back(std::filesystem::relative(entry.path(), kModels).string());
    std::sort(listed.begin(), listed.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, listed);
}

// A small file and what the reader makes of it before the weld: the
// triangles and positions, or a refusal.
struct TSmallCase {
    const char* name;
    TOwnReader reader;
    std::string bytes;
    // With refused false, an empty list still demands a mesh, one without triangles, as in
    // ply_without_faces.
    TTriangles triangles;
    TPositions positions = {};  // when they matter
    bool refused = false;
};
void PrintTo(const TSmallCase& c, std::ostream* out) { *out << c.name; }

class OwnReaderOnSmallFile : public testing::TestWithParam<TSmallCase> {};

TEST_P(OwnReaderOnSmallFile, ReadsWhatTheFileHolds) {
    const TSmallCase& c = GetParam();
    const TOwnReading reading = c.reader(c.bytes, 2);
    // Stricter than TExpect::Refused: no mesh at all may come back, not even an empty one, and the
    // refusal must say why.
    if (c.refused) {
        EXPECT_FALSE(reading.Mesh);
        EXPECT_FALSE(reading.Refusal.empty());
        return;
    }
    ASSERT_TRUE(reading.Mesh) << reading.Refusal;
    // Nothing is welded here, so the indices are the reader's own: two STL facets sharing corners
    // still give 0 1 2 and 3 4 5.
    EXPECT_EQ(reading.Mesh->Triangles, c.triangles);
    if (!c.positions.empty()) {
        EXPECT_EQ(reading.Mesh->Positions, c.positions);
    }
}

std::string Repeated(const std::string& text, int times) {
    std::string repeated;
    for (int i = 0; i < times; ++i) repeated += text;
    return repeated;
}

// OBJ numbers these vertices 1 to 4, or -4 to -1 counted back from the last read; so the face -4/1
// -3//1 -2/1/1 gives 0 1 2. Index 5, -5 or 0 names none of them and is refused.
const std::string kSquare = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";

std::string Binary(std::initializer_list<std::uint32_t> words) {
    std::string bytes;
    // The lowest byte goes first on any machine: 0x3F800000 becomes 00 00 80 3F, the little-endian
    // order binary STL uses.
    for (const std::uint32_t word : words)
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(word >> (8 * i));
    return bytes;
}

// The count claimed and the facets written are apart, so that a file can contradict itself. The
// header and count take 84 bytes and a facet 12 + 36 + 2 = 50: BinaryStl(3, 2) has 184 bytes where
// its count asks for 234.
std::string BinaryStl(std::uint32_t claimed, std::size_t facets) {
    std::string bytes(80, ' ');
    bytes += Binary({claimed});
    for (std::size_t f = 0; f < facets; ++f) {
        bytes += Binary({0, 0, 0x3F800000});  // the normal, not read
        bytes += Binary({0, 0, 0, 0x3F800000, 0, 0, 0, 0x3F800000, 0x80000000});  // 1 is 0x3F800000, -0 0x80000000
        bytes += "  ";
    }
    return bytes;
}

// It announces four vertices and two faces, so a body is kPlySquare and then two face lines;
// ply_short_record cuts the second one short.
const std::string kPlyHeader =
    "ply\nformat ascii 1.0\ncomment four corners\nelement vertex 4\nproperty float x\nproperty float y\n"
    "property float z\nelement face 2\nproperty list uchar int vertex_indices\nend_header\n";
// The header with another type for its faces' corner counts.
std::string WithCountType(std::string header, const std::string& type) {
    // The header is a copy, changed in place. A uchar count ends at 255, so the polygon of 1025
    // corners needs ushort to get past the type and be refused for its size.
    const std::string list = "list uchar";
    return header.replace(header.find(list), list.size(), "list " + type);
}

const std::string kPlySquare = "0 0 0\n1 0 0\n1 1 0\n0 1 0\n";

// An entry shows a rule by a small example. A quad is cut from its concave corner: with corner 2
// pushed inwards the triangles are 2 3 0 and 2 0 1, where the square gives 0 1 2 and 0 2 3. The
// vertex 2 4 6 2 is divided by its fourth number to 1 2 3, while six numbers are a position and a
// colour. A PLY count of 259 in a uchar would wrap to 259 - 256 = 3 and fit the three indices
// after it, so it must be refused.
const TSmallCase kSmallCases[] = {
    // Numbers: the nearest float, a plus sign taken, exactly halfway
    // rounding to even and just above it up.
    {"obj_numbers_nearest", ReadObj,
     "v 0.1 +2.5e-1 1.0000000596046447753906250000001\nv 1.00000005960464477539062500 -0 1e38\nv 0 0 0\nf 1 2 3\n",
     {{0, 1, 2}},
     {{0.1f, 0.25f, 1.00000012f}, {1.0f, -0.0f, 1e38f}, {0, 0, 0}}},
    {"obj_homogeneous_and_colours", ReadObj, "v 2 4 6 2\nv 1 2 3 0.5 0.5 0.5\nv 0 0 0\nf 1 2 3\n", {{0, 1, 2}},
     {{1, 2, 3}, {1, 2, 3}, {0, 0, 0}}},
    {"obj_negative_and_slashed_indices", ReadObj, kSquare + "vt 0 0\nvn 0 0 1\nf -4/1 -3//1 -2/1/1\nf 1 -2 4\n",
     {{0, 1, 2}, {0, 2, 3}}},
    {"obj_line_ends_and_skipped_lines", ReadObj,
     "# note\r\n v 9 9 9\r" + kSquare + "g a\ns off\nusemtl m\nvp 1\nf 1 2 3\r\n", {{0, 1, 2}}},
    {"obj_quad_cut_at_concave_corner", ReadObj, "v 0 0 0\nv 2 0 0\nv 0.5 0.5 0\nv 0 2 0\nf 1 2 3 4\n",
     {{2, 3, 0}, {2, 0, 1}}},
    {"obj_quad_cut_from_first_corner", ReadObj, kSquare + "f 1 2 3 4\n", {{0, 1, 2}, {0, 2, 3}}},
    // A convex pentagon: ears cut from its first corner on, each triangle
    // starting where the one before did turned.
    {"obj_pentagon_cut_into_ears", ReadObj, "v 0 0 0\nv 2 0 0\nv 3 1 0\nv 1 3 0\nv -1 1 0\nf 1 2 3 4 5\n",
     {{4, 0, 1}, {2, 4, 1}, {4, 2, 3}}},
    {"obj_points_and_lines_are_not_faces", ReadObj, kSquare + "f 1 2\nf 1 2 3\n", {{0, 1, 2}}},
    {"obj_polygon_of_too_many_corners", ReadObj, kSquare + "f" + Repeated(" 1", 1025) + "\n", {}, {}, true},
    {"obj_index_past_the_vertices", ReadObj, kSquare + "f 1 2 5\n", {}, {}, true},
    {"obj_index_before_the_first", ReadObj, kSquare + "f -5 1 2\n", {}, {}, true},
    {"obj_index_zero", ReadObj, kSquare + "f 0 1 2\n", {}, {}, true},
    {"obj_text_after_a_number", ReadObj, "v 1 2 3.1+e2\n" + kSquare + "f 1 2 3\n", {}, {}, true},
    {"obj_line_element", ReadObj, kSquare + "l 1 2 3\nf 1 2 3\n", {}, {}, true},
    {"obj_continued_line", ReadObj, kSquare + "f 1 2 \\\n 3\n", {}, {}, true},
    {"obj_infinity", ReadObj, "v inf 0 0\n" + kSquare + "f 2 3 4\n", {}, {}, true},
    // PLY: with a quad in the mesh, a triangle starting where the quad
    // did has its corners turned, as assimp marks polygons.
    {"ply_ascii_quad_then_triangle", ReadPly, kPlyHeader + kPlySquare + "4 0 1 2 3\n3 0 2 3\n",
     {{0, 1, 2}, {0, 2, 3}, {3, 0, 2}}},
    {"ply_ascii_triangles_kept", ReadPly, kPlyHeader + kPlySquare + "3 0 1 2\n3 0 2 3\n", {{0, 1, 2}, {0, 2, 3}}},
    {"ply_line_among_triangles_left_out", ReadPly, kPlyHeader + kPlySquare + "2 0 1\n3 0 2 3\n", {{0, 2, 3}}},
    {"ply_without_faces", ReadPly,
     "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
     "element face 0\nproperty list uchar int vertex_indices\nend_header\n" + kPlySquare,
     {}},
    {"ply_binary_big_endian", ReadPly,
     "ply\nformat binary_big_endian 1.0\nelement vertex 3\nproperty uchar x\nproperty short y\nproperty double z\n"
     "element face 1\nproperty list uchar uint vertex_index\nend_header\n" +
         std::string("\x01\x00\x02\x3F\xF0\x00\x00\x00\x00\x00\x00"
                     "\x00\xFF\xFE\x00\x00\x00\x00\x00\x00\x00\x00"
                     "\x00\x00\x00\x40\x00\x00\x00\x00\x00\x00\x00"
                     "\x03\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x02",
                     3 * 11 + 13),
     {{0, 1, 2}},
     {{1, 2, 1}, {0, -2, 0}, {0, 0, 2}}},
    {"ply_other_elements_and_properties_skipped", ReadPly,
     "ply\nformat ascii 1.0\nelement vertex 3\nproperty double x\nproperty double y\nproperty double z\n"
     "property list uchar float extra\nelement face 1\nproperty int flags\nproperty list uchar uint vertex_index\n"
     "element edge 1\nproperty int a\nend_header\n0.1 0 0 2 1.5 2.5\n1 0 0 0\n0 1 0 1 7\n9 3 0 1 2\n5\n",
     {{0, 1, 2}},
     {{0.1f, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
    {"ply_counts_beyond_the_file", ReadPly,
     "ply\nformat binary_little_endian 1.0\nelement vertex 1000000000\nproperty float x\nproperty float y\n"
     "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n0000",
     {}, {}, true},
    {"ply_list_beyond_the_file", ReadPly, kPlyHeader + kPlySquare + "200 0 1 2\n3 0 1 2\n", {}, {}, true},
    {"ply_index_past_the_vertices", ReadPly, kPlyHeader + kPlySquare + "3 0 1 4\n3 0 1 2\n", {}, {}, true},
    {"ply_negative_index", ReadPly, kPlyHeader + kPlySquare + "3 0 1 -1\n3 0 1 2\n", {}, {}, true},
    {"ply_polygon_of_too_many_corners", ReadPly,
     WithCountType(kPlyHeader, "ushort") + kPlySquare + "1025" + Repeated(" 1", 1025) + "\n3 0 1 2\n",
     {}, {}, true},
    {"ply_count_beyond_its_type", ReadPly, kPlyHeader + kPlySquare + "259 0 1 2\n3 0 1 2\n", {}, {}, true},
    {"ply_short_record", ReadPly, kPlyHeader + kPlySquare + "3 0 1 2\n3 0 1", {}, {}, true},
    // STL: binary by its length, whatever the header says; ASCII by its
    // first word.
    {"stl_binary", ReadStl, BinaryStl(2, 2), {{0, 1, 2}, {3, 4, 5}},
     {{0, 0, 0}, {1, 0, 0}, {0, 1, -0.0f}, {0, 0, 0}, {1, 0, 0}, {0, 1, -0.0f}}},
    {"stl_binary_shorter_than_its_count", ReadStl, BinaryStl(3, 2), {}, {}, true},
    {"stl_binary_without_facets", ReadStl, BinaryStl(0, 0), {}, {}, true},
    {"stl_ascii_solids", ReadStl,
     "solid one two\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\n"
     "endsolid one\n\nsolid\r\n facet normal 0 0 1\r\n vertex 0 0 1 vertex 1 0 1 vertex 0 1 1\r\nendsolid\n",
     {{0, 1, 2}, {3, 4, 5}}},
    {"stl_ascii_facet_of_two_vertices", ReadStl,
     "solid\nfacet normal 0 0 1\nvertex 0 0 0\nvertex 1 0 0\nendfacet\nendsolid\n", {}, {}, true},
    {"stl_ascii_without_normal", ReadStl,
     "solid\nfacet\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendfacet\nendsolid\n", {}, {}, true},
    {"stl_neither", ReadStl, "facet normal 0 0 1\n", {}, {}, true},
};

INSTANTIATE_TEST_SUITE_P(Files, OwnReaderOnSmallFile, testing::ValuesIn(kSmallCases), CaseName());

// Small files of the cases where assimp's cutting of faces is particular,
// against assimp itself.
struct TInlineCase {
    const char* name;
    const char* file;  // its extension picks the reader
    std::string text;
};
void PrintTo(const TInlineCase& c, std::ostream* out) { *out << c.name; }

class OwnReaderOnInlineFile : public testing::TestWithParam<TInlineCase> {};

TEST_P(OwnReaderOnInlineFile, WeldsToAssimpsMesh) {
    // The process id keeps test runs side by side from sharing a file; the case's own name comes
    // last, so its extension still picks the reader.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + GetParam().file);
    {
        // The stream lives in a block of its own, so it is closed and its text written out before
        // the file is read back.
        std::ofstream out(path, std::ios::binary);
        out << GetParam().text;
    }
    // A failed ASSERT inside returns only from that function, so the file is removed all the same.
    ExpectWeldsLikeAssimp(path.string(), TExpect::Same, "");
    std::filesystem::remove(path);
}

// Vertices 0 to 4 make a convex pentagon in the plane z = 0 and vertex 5 lies above it. The header
// announces five faces, so a text built on it must add exactly five.
const std::string kPlyFiveCorners =
    "ply\nformat ascii 1.0\nelement vertex 6\nproperty float x\nproperty float y\nproperty float z\n"
    "element face 5\nproperty list uchar int vertex_indices\nend_header\n"
    "0 0 0\n2 0 0\n3 1 0\n1 3 0\n-1 1 0\n1 1 1\n";

const TInlineCase kInlineCases[] = {
    // Two rounds without an ear end the cutting, the rest of the polygon
    // left out.
    {"obj_polygon_without_ears", "earless.obj",
     "v 1 3 0\nv 3 3 0\nv -3 -1 0\nv -3 0 0\nv 3 0 0\nv 5 5 5\nf 1 2 3 4 5\nf 1 2 6\nf 6 5 4 3\n"},
    {"obj_concave_polygons", "concave.obj",
     "v 0 0 0\nv 4 0 0\nv 4 1 0\nv 1 1 0\nv 3 2 0\nv 0 2 0\nv 2 0.5 1\nf 1 2 3 4 5 6\nf 1 2 7 3\nf 6 5 4 3 2 1\n"},
    // Shared vertices: a triangle starting where the polygon before it
    // did has its corners turned.
    {"ply_polygons_sharing_vertices", "shared.ply",
     kPlyFiveCorners + "5 0 1 2 3 4\n3 4 2 3\n4 4 0 5 3\n3 4 5 1\n3 4 1 2\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, OwnReaderOnInlineFile, testing::ValuesIn(kInlineCases), CaseName());

// An OBJ text of quads and triangles, with indices both ways, over
// several pieces, after a polygon that gives fewer triangles than it
// has corners less two.
std::string GridObj(int side) {
    // The first polygon has five corners but gives fewer than three triangles, so the place of
    // later triangles cannot be worked out from corner counts alone. Its indices -5 to -1 name the
    // five vertices just before it.
    std::string text = "v 1 3 0\nv 3 3 0\nv -3 -1 0\nv -3 0 0\nv 3 0 0\nf -5 -4 -3 -2 -1\n";
    const int before = 5;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x)
            text += "v " + std::to_string(x * 0.1) + " " + std::to_string(y * 0.3) + " " +
                    std::to_string((x * y) % 7) + "\n";
    // Where x + y is a multiple of 3 the cell is one quad. Elsewhere it is a triangle, a new
    // vertex and a triangle whose -1 means that new vertex, so a piece read alone must learn how
    // many vertices precede it.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Corners a to d go round the cell. For side 120 a row has 121 vertices, so the first
            // cell has a = 5 + 0 + 0 + 1 = 6, b = 7, c = 128 and d = 127. The vertices added
            // between faces come after the whole grid and so do not move these numbers.
            const int a = before + y * (side + 1) + x + 1, b = a + 1, c = a + side + 2, d = a + side + 1;
            if ((x + y) % 3 == 0)
                text += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " " +
                        std::to_string(d) + "\n";
            else
                text += "f " + std::to_string(a) + "/1 " + std::to_string(b) + " " + std::to_string(c) + "\nv 0 0 " +
                        std::to_string(x) + "\nf " + std::to_string(a) + " " + std::to_string(c) + " -1\n";
        }
    return text;
}

TEST(OwnObjReader, GivesTheSameMeshForAnyPiecesAndThreads) {
    const std::string text = GridObj(120);
    // A piece size beyond the text's length leaves the text in one piece on one thread; this is
    // the reading the others are held to.
    const TOwnReading whole = ReadObjInPieces(text, 1, text.size() + 1);
    ASSERT_TRUE(whole.Mesh) << whole.Refusal;
    // Each of the 14,400 cells gives two triangles, so a reading that lost well over half of them
    // would fail here instead of serving as the standard.
    EXPECT_GT(whole.Mesh->Triangles.size(), 120u * 120u);
    // Pieces of 50 bytes hold a few lines at most, so faces lie in other pieces than the grid
    // vertices they name; 4096 on one thread tests the cutting without the threads.
    for (const auto& [workers, pieceSize] : {std::pair<std::size_t, std::size_t>{1, 4096}, {7, 1000}, {3, 50}}) {
        const TOwnReading pieces = ReadObjInPieces(text, workers, pieceSize);
        ASSERT_TRUE(pieces.Mesh) << pieces.Refusal;
        EXPECT_EQ(pieces.Mesh->Triangles, whole.Mesh->Triangles) << workers << " threads, pieces of " << pieceSize;
        EXPECT_EQ(pieces.Mesh->Positions, whole.Mesh->Positions) << workers << " threads, pieces of " << pieceSize;
    }
}

// A PLY of vertices and faces of these corner lists, in binary or in
// ASCII; each face's corners as its list says, the vertices on a circle.
std::string FacesPly(bool binary, std::size_t vertices, const std::vector<std::vector<int>>& faces) {
    std::string text = std::string("ply\nformat ") + (binary ? "binary_little_endian" : "ascii") +
                       " 1.0\nelement vertex " + std::to_string(vertices) +
                       "\nproperty float x\nproperty float y\nproperty float z\nproperty uchar flag\nelement face " +
                       std::to_string(faces.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
    // The type of the value decides what binary output gets: its own bytes, 1 for a uint8_t, 4 for
    // a float or an int32_t. So each call must pass exactly the type the header names, and the
    // machine must be little-endian as the header says. In ASCII, to_chars writes the shortest
    // text that reads back as the same float, so both twins hold equal positions.
    const auto put = [&](auto value) {
        char digits[32];
        if (binary)
            text.append(reinterpret_cast<const char*>(&value), sizeof value);
        else if constexpr (std::is_floating_point_v<decltype(value)>)
            text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr).append(" ");
        else
            text += std::to_string(value) + " ";
    };
    for (std::size_t v = 0; v < vertices; ++v) {
        // The f suffix keeps the arithmetic single: std::cos of a float is a float, where a double
        // would write 8 bytes and shift the rest of the record.
        put(std::cos(0.25f * static_cast<float>(v)));
        put(std::sin(0.25f * static_cast<float>(v)));
        put(0.5f * static_cast<float>(v % 7));
        // This byte makes a binary vertex 3 * 4 + 1 = 13 bytes, so the next one starts 13 bytes
        // on, at no multiple of a float's size.
        put(std::uint8_t{1});
        if (!binary) text += "\n";
    }
    for (const std::vector<int>& face : faces) {
        put(static_cast<std::uint8_t>(face.size()));
        for (const int corner : face) put(std::int32_t{corner});
        if (!binary) text += "\n";
    }
    return text;
}

// Binary records are read side by side where they allow it: what that
// gives, or refuses, is what the same file gives read value by value, as
// its ASCII twin always is, across more runs of records than one.
TEST(OwnPlyReader, ReadsBinaryRecordsAsValueByValue) {
    constexpr std::size_t kVertices = 1000, kFaces = 70'000;
    std::vector<std::vector<int>> triangles;
    for (std::size_t f = 0; f < kFaces; ++f) {
        // first runs from 0 to 997, which keeps first + 2 at 999 or less, the last of the 1000
        // vertices.
        const int first = static_cast<int>(f % (kVertices - 2));
        triangles.push_back({first, first + 1, first + 2});
    }
    const auto changed = [&](std::size_t face, std::vector<int> corners) {
        std::vector<std::vector<int>> faces = triangles;
        faces[face] = std::move(corners);
        return faces;
    };
    // The quad and the line change the length of a record, near the end and near the start; the
    // last two cases keep it but hold an index out of range, 1000 where 999 is the last, and -1.
    const struct {
        const char* Name;
        std::vector<std::vector<int>> Faces;
    } kCases[] = {
        {"triangles", triangles},
        {"a quad in the last run", changed(kFaces - 1, {0, 1, 2, 3})},
        {"a line in the first run", changed(5, {0, 1})},
        {"an index past the vertices", changed(kFaces - 2, {0, 1, static_cast<int>(kVertices)})},
        {"a negative index", changed(66'000, {-1, 1, 2})},
    };
    for (const auto& [name, faces] : kCases) {
        const std::string ascii = FacesPly(false, kVertices, faces);
        const TOwnReading expected = ReadPly(ascii, 1);
        for (const std::size_t workers : {1, 7}) {
            const std::string binary = FacesPly(true, kVertices, faces);
            const TOwnReading reading = ReadPly(binary, workers);
            ASSERT_EQ(reading.Mesh.has_value(), expected.Mesh.has_value()) << name << ", " << workers << " threads";
            if (!expected.Mesh) {
                // The wording must match too: a refusal may not depend on which way of reading met
                // the bad index.
                EXPECT_EQ(reading.Refusal, expected.Refusal) << name;
                continue;
            }
            EXPECT_EQ(reading.Mesh->Triangles, expected.Mesh->Triangles) << name << ", " << workers << " threads";
            EXPECT_EQ(reading.Mesh->Positions, expected.Mesh->Positions) << name << ", " << workers << " threads";
        }
    }
}

// A binary STL of these facets, each its three corners' coordinates.
std::string FacetsStl(const std::vector<std::array<float, 9>>& facets) {
    std::string bytes(80, ' ');
    bytes += Binary({static_cast<std::uint32_t>(facets.size())});
    for (const std::array<float, 9>& facet : facets) {
        bytes += Binary({0, 0, 0x3F800000});
        for (const float coordinate : facet) bytes += Binary({std::bit_cast<std::uint32_t>(coordinate)});
        bytes += "  ";
    }
    return bytes;
}

// Bits tell -0 from 0, and a NaN equals itself; compared as floats, the case with a NaN would fail
// even on identical readings.
std::vector<std::array<std::uint32_t, 3>> PositionBits(const TPositions& positions) {
    std::vector<std::array<std::uint32_t, 3>> bits;
    for (const TPosition& position : positions) bits.push_back(std::bit_cast<std::array<std::uint32_t, 3>>(position));
    return bits;
}

// The converter's STL reader welds a binary file as it reads the facets:
// the mesh and the report are those of welding what ReadStl reads, for
// any number of threads. A file with a coordinate not finite, or one in
// ASCII, comes as ReadStl reads it, unwelded.
TEST(OwnStlReader, WeldsBinaryFilesAsTheWeldOfTheirReading) {
    // A grid of squares over more runs of corners than one, its first
    // column at x = -0, with a facet repeated and one degenerate.
    std::vector<std::array<float, 9>> grid;
    // 150 * 150 squares of two facets make 45,000 facets and 135,000 corners, on only 151 * 151 =
    // 22,801 distinct positions.
    constexpr int kSide = 150;
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            // x is -0 in the first column while y is a plain 0 in the first row, so the bit
            // comparison at the end shows whether a zero's sign changed on the way.
            const float x0 = i == 0 ? -0.0f : static_cast<float>(i), x1 = static_cast<float>(i + 1);
            const float y0 = static_cast<float>(j), y1 = static_cast<float>(j + 1);
            grid.push_back({x0, y0, 0, x1, y0, 0, x1, y1, 0});
            grid.push_back({x0, y0, 0, x1, y1, 0, x0, y1, 0});
        }
    // The repeated facet brings no new position; the one after it has two corners alike, and its
    // third, 5 5 5, is a position no other facet uses.
    grid.push_back(grid[7]);
    grid.push_back({1, 2, 0, 1, 2, 0, 5, 5, 5});
    std::vector<std::array<float, 9>> withNan = grid;
    // Number 4 of the nine is the y of the second corner. One such value in one facet is enough
    // for the whole file to come unwelded.
    withNan[100][4] = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* Name;
        std::string Bytes;
        bool Welded;
    } kCases[] = {
        {"binary", FacetsStl(grid), true},
        {"degenerate facets alone", FacetsStl({{0, 0, 0, 0, 0, 0, 1, 1, 1}, {2, 2, 2, 3, 3, 3, 2, 2, 2}}), true},
        {"a coordinate not a number", FacetsStl(withNan), false},
        {"ASCII", "solid s\nfacet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 0 1 0 endloop endfacet\n"
                  "facet normal 0 0 1 outer loop vertex 1 0 0 vertex 1 1 0 vertex 0 1 0 endloop endfacet\nendsolid\n",
         false},
    };
    for (const auto& [name, bytes, welded] : kCases)
        for (const std::size_t workers : {1, 7}) {
            TOwnReading expected = ReadStl(bytes, workers);
            const TOwnReading reading = ReadStlWelded(bytes, workers);
            ASSERT_TRUE(expected.Mesh && reading.Mesh) << name;
            ASSERT_EQ(reading.Weld.has_value(), welded) << name;
            if (welded) {
                // From here the expected mesh is the welded one, so the comparisons at the end
                // serve both kinds of case. The vertex numbers must agree too, not just the
                // shapes.
                const TWeldReport report = WeldByPosition(*expected.Mesh, 3);
                EXPECT_EQ(std::make_tuple(reading.Weld->VerticesBefore, reading.Weld->VerticesAfter,
                                          reading.Weld->DegenerateDropped),
                          std::make_tuple(report.VerticesBefore, report.VerticesAfter, report.DegenerateDropped))
                    << name;
            }
            EXPECT_EQ(reading.Mesh->Triangles, expected.Mesh->Triangles) << name << ", " << workers << " threads";
            EXPECT_EQ(PositionBits(reading.Mesh->Positions), PositionBits(expected.Mesh->Positions))
                << name << ", " << workers << " threads";
        }
}

}  // namespace
