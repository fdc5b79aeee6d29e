// The model as plain arrays, its orientation, and what is done to its
// shape on the way to the viewer.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/Convert.h"
#include "mesh/MeshWriter.h"

namespace convert {

using TPosition = std::array<float, 3>;
using TTriangle = TMeshCorners;

// Leaves what resize() adds unset. A mesh's arrays are filled right after
// they are sized, most of them by several threads: setting them first
// would touch every page of tens of megabytes on one thread.
template <typename T>
struct TUnsetAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = TUnsetAllocator<U>;
    };
    TUnsetAllocator() = default;
    template <typename U>
    TUnsetAllocator(const TUnsetAllocator<U>&) noexcept {}
    template <typename U, typename... TArguments>
    void construct(U* place, TArguments&&... arguments) {
        if constexpr (sizeof...(TArguments) == 0)
            ::new (static_cast<void*>(place)) U;
        else
            ::new (static_cast<void*>(place)) U(std::forward<TArguments>(arguments)...);
    }
};

using TPositions = std::vector<TPosition, TUnsetAllocator<TPosition>>;
using TTriangles = std::vector<TTriangle, TUnsetAllocator<TTriangle>>;

// One triangle mesh: corners index Positions and run counter-clockwise seen
// from the side the triangle faces.
struct TTriangleMesh {
    TPositions Positions;
    TTriangles Triangles;
};

// Corners kept in bytes, each its own vertex: three little-endian floats
// a corner, the three of a triangle one after the other, the triangles
// stride bytes apart (a binary STL's facets).
struct TPackedCorners {
    const char* First;
    std::size_t Triangles;
    std::size_t Stride;
};

// Where a model's top and its front point, in its own coordinates.
struct TFrame {
    TAxis Up;
    TAxis Front;
    bool operator==(const TFrame&) const = default;
};

// The front that goes with an up axis where a file names none: for +Y up
// +Z (OBJ, glTF), for +Z up -Y (CAD), the model's right side along +X.
TFrame FrameForUp(TAxis up);

// "+x", "-z", ...
std::string AxisName(TAxis axis);

// How a format places its models, in the axes its reader gives: some
// readers turn their scenes to +Y up, others keep the file's axes. Name
// says whose convention it is, for the line that tells the user.
struct TConvention {
    TFrame Frame;
    std::string_view Name;
};

// The convention of the format the path's extension names; head, the
// file's first bytes, tells apart formats that share an extension. +Y up
// with the front toward +Z for an extension no format claims.
TConvention FormatConvention(const std::string& path, std::string_view head);

// The orientation a model is taken in, and on what grounds: the format's
// convention, the file's own declaration, or the options.
struct TModelFrame {
    TFrame Frame;
    std::string Reason;  // empty where the options gave both axes
};

// The model's orientation: the overrides, else what the file declares,
// else its format's convention. An up override alone brings the front
// that goes with it; a front override alone keeps the up axis. Throws
// EConvertError when the front lies along the up axis.
TModelFrame ModelFrame(const std::string& path, const std::optional<TFrame>& declared, std::optional<TAxis> upOverride,
                       std::optional<TAxis> frontOverride = std::nullopt);

// The one line saying how the model was taken and which option corrects
// it.
std::string TakenAsLine(const TModelFrame& frame);

// Drops the triangles with two corners on one vertex; how many.
std::size_t DropDegenerateTriangles(TTriangleMesh& mesh);

// Drops the vertices no triangle uses, keeping the order of first use.
void DropUnusedVertices(TTriangleMesh& mesh);

// DropDegenerateTriangles, and then, where any went, the vertices only
// they used; how many triangles went.
std::size_t DropDegenerateFaces(TTriangleMesh& mesh);

// True when every coordinate is a finite number: of the position, of the
// mesh.
bool IsFinite(const TPosition& position);
bool AllFinite(const TTriangleMesh& mesh);

// The lowest and the highest coordinates along each axis; for no vertices,
// infinite the wrong way round.
using TBox = std::array<std::array<double, 3>, 2>;

// The bounding box of the mesh's vertices.
TBox BoundingBox(const TTriangleMesh& mesh);

// Turns the model so that its up axis becomes +Z and its front +X: the
// viewer's camera looks along -X with +Z up.
void RotateToViewer(TTriangleMesh& mesh, TFrame frame);

// Reverses the corner order of every triangle.
void ReverseWinding(TTriangleMesh& mesh);

// Every edge met once in each direction, so the triangles close a volume
// and agree on their outside.
bool IsClosed(const TTriangleMesh& mesh);

// Triangles per share of the signed volume. The shares are summed side by
// side and their sums added in order, so the total, and every decision
// taken on it, is the same for any number of threads.
inline constexpr std::size_t kVolumeShareTriangles = 1 << 16;

// Six times the volume the triangles enclose, taken about centre so that
// far-off models keep their precision: positive where faces point out.
double SignedVolume6(const TTriangleMesh& mesh, const std::array<double, 3>& centre);

// A closed mesh of negative volume has its faces inward: reverses them.
// True when it did. Box is the mesh's BoundingBox, as for the turns below.
bool TurnRightSideOut(TTriangleMesh& mesh, const TBox& box);

// A model whose thinnest extent is below this share of its largest is flat.
inline constexpr double kFlatRatio = 0.02;

// Turns a flat model (a plane, a relief, a terrain) so that its front
// looks along +X toward the viewer, who would otherwise see it edge-on or
// from behind, culled. The front is the side its faces show; for a closed
// one, whose faces show both sides alike, the side that carries its relief;
// with no clear evidence, the side the viewer sees already (toward +X,
// its top, its right). True when it turned it.
bool FaceFlatModelToViewer(TTriangleMesh& mesh, const TBox& box);

// The area of what the viewer draws of the mesh seen from each direction
// (the triangles facing that way, projected along it), measured on a
// coarse grid whose cells are the same for every direction; in cells, one
// count for each direction, from one pass over the triangles.
std::vector<std::size_t> SilhouetteCells(const TTriangleMesh& mesh, const TBox& box,
                                         std::span<const TAxis> directions);

// The silhouette grid's cells along the model's largest extent.
inline constexpr int kSilhouetteCells = 128;

// Seen from the front, the model shows below this share of the silhouette
// of its broadest side: it is nearly edge-on.
inline constexpr double kEdgeOnShare = 1.0 / 3;

// Turns a model the viewer would see nearly edge-on (a billboard, a pier
// end-on, a terrain at eye level) to its broadest side among those its up
// axis allows: its four sides, and its top or bottom where its height is
// at most a quarter of its other extents (a higher one, such as a ground
// with things standing on it, shows them from the front). True when it
// turned it.
bool TurnBroadSideToViewer(TTriangleMesh& mesh, const TBox& box);

// Centres the bounding box on the origin and scales the model so that its
// farthest vertex lies radius units from it.
void FitToView(TTriangleMesh& mesh, double radius);

}  // namespace convert
