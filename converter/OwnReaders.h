// Our own readers of the formats people bring most, over a file's bytes in
// memory: faster than assimp's and exact (every number the nearest float,
// whatever the locale). Each gives the triangles that assimp's import and
// the flattening of its scene would give, so that the welded mesh is the
// same; a file using what a reader does not read is left to assimp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Geometry.h"
#include "Import.h"
#include "Workers.h"

namespace convert {

// A reader's answer: the mesh, or why the file is left to assimp.
struct TOwnReading {
    std::optional<TTriangleMesh> Mesh;
    std::string Refusal;
    // Other files the model names (an OBJ's material libraries), which the
    // reader does not read but assimp would open.
    std::vector<std::string> NamedFiles;
    // How the reader welded the mesh, where it did.
    std::optional<TWeldReport> Weld;

    static TOwnReading Refuse(std::string why) { return {std::nullopt, std::move(why), {}, {}}; }
};

using TBytes = std::span<const char>;

// The 32-bit number whose bytes start at at, least significant first.
inline std::uint32_t LittleEndian32(const char* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(at[i]);
    return value;
}

// Binary STL, and ASCII STL of one or more solids.
TOwnReading ReadStl(TBytes file, std::size_t workers = AvailableProcessors());

// A binary STL's facets as their corners lie in the file, its caps
// checked (ETooLargeModel); nothing for a file without facets or in ASCII.
std::optional<TPackedCorners> BinaryStlFacets(TBytes file);

// ASCII and binary PLY of either byte order: the vertices' x, y, z and the
// faces' vertex index lists, every other element and property skipped.
TOwnReading ReadPly(TBytes file, std::size_t workers = AvailableProcessors());

// OBJ: the positions and the faces, any other line skipped.
TOwnReading ReadObj(TBytes file, std::size_t workers = AvailableProcessors());

// ReadObj with its text cut into pieces of about pieceSize bytes, which
// give the same mesh whatever their size.
TOwnReading ReadObjInPieces(TBytes file, std::size_t workers, std::size_t pieceSize);

// The reader for a file of this name, by its extension; nothing for the
// formats left to assimp.
using TOwnReader = TOwnReading (*)(TBytes, std::size_t);
TOwnReader OwnReaderFor(std::string_view path);

// Thrown by a reader for a model beyond kMaxImportedVertices or
// kMaxImportedTriangles, which assimp's path refuses too, only later.
class ETooLargeModel : public std::runtime_error {
public:
    ETooLargeModel();
};

// Throws ETooLargeModel beyond the caps.
void CheckCaps(std::size_t vertices, std::size_t triangles);

// The number at the start of text, which it must fill: decimal, with an
// optional sign and exponent, finite, rounded to the nearest float.
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

// Faces of more corners are left to assimp, and so are those whose ears
// take more than kEarTestsPerCornerSquared times their corners squared to
// find: cutting a polygon into triangles takes time growing with the cube
// of its corners at worst, with their square for a convex one.
inline constexpr std::size_t kMaxPolygonCorners = 1024;
inline constexpr std::size_t kEarTestsPerCornerSquared = 4;

// Cuts faces into triangles as assimp's triangulation does, so that the
// triangles are the same: a triangle stays as it is, a quad is cut along
// the diagonal from its concave corner (its first where none is), a larger
// polygon is projected on the plane of its largest normal coordinate and
// its ears cut off one after the other. assimp turns a triangle's corners
// where its first one is the first of the triangle before, to mark where
// one polygon ends; so does this, within a face, and across faces where the
// faces share their vertices (lastAcrossFaces) as in a PLY file with
// polygons. Corners index positions.
class TFaceSplitter {
public:
    TFaceSplitter(const TPositions& positions, bool lastAcrossFaces)
        : positions_(positions), lastAcrossFaces_(lastAcrossFaces) {}
    // False for a face beyond kMaxPolygonCorners or the tests its ears may
    // take; faces of fewer than three are points or lines, left out.
    bool Add(std::span<const std::uint32_t> corners, TTriangles& out);

private:
    // Triangles of a face as its corners' places in it.
    void CutQuad(std::span<const std::uint32_t> corners);
    bool CutPolygon(std::span<const std::uint32_t> corners);
    void Emit(std::span<const std::uint32_t> corners, std::array<std::uint32_t, 3> places);

    const TPositions& positions_;
    bool lastAcrossFaces_;
    std::uint32_t lastFirst_ = UINT32_MAX;
    TTriangles* out_ = nullptr;
};

// Cuts text into about pieces consecutive parts, each ending after a line
// end (the last at the end of text), for reading side by side.
std::vector<std::string_view> SplitAtLines(std::string_view text, std::size_t pieces);

}  // namespace convert
