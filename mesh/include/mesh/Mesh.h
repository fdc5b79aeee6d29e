// The one triangle mesh the viewer shows: plain arrays and counts, the
// normals lighting needs, the text-format loader and drawing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The mesh file's text reader, private to the mesh.
class TTextReader;

using TVector3 = std::array<float, 3>;

struct TMeshVertex {
    TVector3 Position;  // from the file
    TVector3 Normal;    // average of the normals of the faces around it
};

struct TMeshFace {
    std::array<std::uint16_t, 3> Corners;  // indices into Vertices, file order
    TVector3 Normal;                       // unit normal, (0, 0, 0) if degenerate
};

// The vertices 16-bit corners can name: no face uses a later one.
inline constexpr std::size_t kNamedVertices = std::size_t{1} << 16;

// The unit normal of the triangle A, B, C: n = u x v for u = A - B and
// v = B - C, divided by its length, or n itself where that length is 0, so
// that a degenerate triangle gets (0, 0, 0). Each difference is rounded to
// a single; each component of n, the length and each quotient are
// evaluated at extended precision (a 64-bit significand) and rounded to a
// single. In algebra u x v = (B - A) x (C - A): it points to the side from
// which A, B, C run counter-clockwise. The same bits on every processor.
void FaceNormal(const TVector3& A, const TVector3& B, const TVector3& C, TVector3& normal);

class TGLMesh1 {
public:
    std::uint8_t Smooth = 0;  // 0: a normal per face; 1: a normal per corner
    std::uint32_t Mode = 0;   // primitive for glBegin: GL_TRIANGLES or GL_LINE_LOOP
    std::int32_t VertexCount = 0;  // as read; no entries when 0 or below
    std::int32_t FaceCount = 0;    // as read; the triangle count shown to the user
    // The vertex records the file holds, up to the 65536 that 16-bit corners
    // can name: fewer than VertexCount where the file ends first, since the
    // records after its end would all be zeros and no face can follow them.
    std::vector<TMeshVertex> Vertices;
    // The face records the file holds, in file order. Those after its end
    // read as 0 0 0 and cover no pixel: FaceCount and vertex 0's normal count
    // them, but they are not kept. After a load that failed part-way only the
    // faces read and checked, so that every index here is below VertexCount
    // and Vertices.size().
    std::vector<TMeshFace> Faces;
    // Per vertex, where ComputeVertexNormals needs them (rarely; empty
    // until then); 0 outside it.
    std::vector<std::uint64_t> UseCounts;

    void LoadFromFile(const std::string& name);
    void ReadFromText(TTextReader& reader);
    // As above, failing with "Out of memory" where arrays of the counts as
    // read would need more than memoryLimit bytes, whatever the file holds.
    void ReadFromText(TTextReader& reader, std::uint64_t memoryLimit);
    void ComputeFaceNormals();
    // Needs the face normals. Fails with "Out of memory" only where memory
    // runs out for its scratch counts.
    void ComputeVertexNormals();
    void Clear();
    // Needs the rendering context to be current.
    void Draw() const;
};
