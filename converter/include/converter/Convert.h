// spinview-convert: brings a model in a common 3D format into the viewer's
// mesh file. Each stage is one function over plain arrays, so that tests
// run them without files; assimp reads, meshoptimizer welds and simplifies,
// the code here glues and checks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "converter/Reader.h"
#include "mesh/MeshWriter.h"

namespace convert {

using TPosition = std::array<float, 3>;
using TTriangle = TMeshCorners;

// One triangle mesh: corners index Positions and run counter-clockwise seen
// from the side the triangle faces.
struct TTriangleMesh {
    std::vector<TPosition> Positions;
    std::vector<TTriangle> Triangles;
};

// One of the six axis directions: Index 0, 1, 2 for x, y, z; Sign +1 or -1.
struct TAxis {
    int Index = 2;
    int Sign = 1;
    bool operator==(const TAxis&) const = default;
};

// "x", "-z", ...; nothing for any other text.
std::optional<TAxis> ParseAxis(std::string_view text);

// Where a model's top and its front point, in its own coordinates.
struct TFrame {
    TAxis Up;
    TAxis Front;
    bool operator==(const TFrame&) const = default;
};

// The front that goes with an up axis where a file names none: for +Y up
// +Z (OBJ, glTF), for +Z up -Y (CAD), the model's right side along +X.
TFrame FrameForUp(TAxis up);

// A failure told to the user in one line: the file it concerns and why.
class EConvertError : public std::runtime_error {
public:
    EConvertError(std::string file, const std::string& reason) : std::runtime_error(reason), File(std::move(file)) {}
    std::string File;
};

// text as one line safe to print: control characters (\n, \t, \r, \xHH)
// and bytes that are not UTF-8 (\xHH) as escapes, every other character,
// non-ASCII ones too, as it is.
std::string Printable(std::string_view text);

// "spinview-convert: FILE: REASON", printable.
std::string ErrorLine(const EConvertError& error);

// Called now and then during long work: what is being done and how far,
// from 0 to 1 (below 0 where that is not known).
using TProgress = std::function<void(std::string_view stage, double fraction)>;

// Caps that keep a scene whose nodes instance its meshes many times over
// from taking unbounded memory.
inline constexpr std::size_t kMaxImportedVertices = std::size_t{1} << 25;
inline constexpr std::size_t kMaxImportedTriangles = std::size_t{1} << 25;
inline constexpr std::size_t kMaxNodeVisits = std::size_t{1} << 22;

struct TImport {
    // Every triangle of every mesh instance in the scene's root frame;
    // points and lines are left out.
    TTriangleMesh Mesh;
    // The orientation the file's own metadata gives, if it gives one.
    std::optional<TFrame> DeclaredFrame;
};

// Reads a model through assimp, in a reader process within budgets that
// grow with the bytes of the files it opens (see Reader.h). Throws
// EConvertError naming the file: missing, not a regular file, unreadable,
// unsupported, corrupt, naming a file that is not a regular one, beyond
// the budgets, or without triangles.
TImport ImportModel(const std::string& path, const TProgress& progress, const TReaderBudget& budget = {});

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

// The processors this process may run on, at least 1: the stages that
// work side by side use this many threads unless told otherwise. What they
// make never depends on the number.
std::size_t AvailableProcessors();

struct TWeldReport {
    std::size_t VerticesBefore = 0;
    std::size_t VerticesAfter = 0;
    std::size_t DegenerateDropped = 0;  // triangles that lost a corner to the weld
};

// Makes corners at the same position one vertex, whatever else the file
// kept apart there (normals, texture coordinates), so that smooth shading
// averages across such seams; drops the triangles left with two corners
// on one vertex and the vertices no triangle uses. The welded vertices are
// numbered in the order the triangles first use them.
TWeldReport WeldByPosition(TTriangleMesh& mesh, std::size_t workers = AvailableProcessors());

// Drops the triangles with two corners on one vertex; how many.
std::size_t DropDegenerateTriangles(TTriangleMesh& mesh);

// Drops the vertices no triangle uses, keeping the order of first use.
void DropUnusedVertices(TTriangleMesh& mesh);

// True when every coordinate is a finite number.
bool AllFinite(const TTriangleMesh& mesh);

// Turns the model so that its up axis becomes +Z and its front +X: the
// viewer's camera looks along -X with +Z up.
void RotateToViewer(TTriangleMesh& mesh, TFrame frame);

// Reverses the corner order of every triangle.
void ReverseWinding(TTriangleMesh& mesh);

// Every edge met once in each direction, so the triangles close a volume
// and agree on their outside.
bool IsClosed(const TTriangleMesh& mesh);

// A closed mesh of negative volume has its faces inward: reverses them.
// True when it did.
bool TurnRightSideOut(TTriangleMesh& mesh);

// A model whose thinnest extent is below this share of its largest is flat.
inline constexpr double kFlatRatio = 0.02;

// Turns a flat model (a plane, a relief, a terrain) so that its front
// looks along +X toward the viewer, who would otherwise see it edge-on or
// from behind, culled. The front is the side its faces show; for a closed
// one, whose faces show both sides alike, the side that carries its relief;
// with no clear evidence, the side the viewer sees already (toward +X,
// its top, its right). True when it turned it.
bool FaceFlatModelToViewer(TTriangleMesh& mesh);

// The area of what the viewer draws of the mesh seen from direction (the
// triangles facing that way, projected along it), measured on a coarse
// grid whose cells are the same for every direction; in cells.
std::size_t SilhouetteCells(const TTriangleMesh& mesh, TAxis direction);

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
bool TurnBroadSideToViewer(TTriangleMesh& mesh);

struct TSimplifyReport {
    std::size_t VerticesBefore = 0, TrianglesBefore = 0;
    std::size_t VerticesAfter = 0, TrianglesAfter = 0;
    double RelativeError = 0;  // as a share of the model's extent
    bool Sloppy = false;       // the regular simplifier stalled
};

// A mesh of at least twice this many triangles is first simplified in
// parts of about this size, side by side.
inline constexpr std::size_t kTrianglesPerPart = 65536;

struct TSimplifyPlan {
    std::size_t Workers = AvailableProcessors();  // threads; the result is the same for any number
    std::size_t TrianglesPerPart = kTrianglesPerPart;
};

// Simplifies a mesh of more than maxVertices vertices until it has at most
// that many, keeping its borders; nothing when it already fits. Throws
// EConvertError (naming file) when it cannot get there.
std::optional<TSimplifyReport> SimplifyToFit(TTriangleMesh& mesh, std::size_t maxVertices, const std::string& file,
                                             const TProgress& progress, const TSimplifyPlan& plan = {});

// The viewer looks from 15 units away and clips at 3: a model within 4
// units of the origin stays whole in the window however it is turned.
inline constexpr double kViewRadius = 4.0;

// Centres the bounding box on the origin and scales the model so that its
// farthest vertex lies radius units from it.
void FitToView(TTriangleMesh& mesh, double radius);

// Sides of the power-of-two texture made from an image of this size: the
// nearest power of two per side, halfway rounding up, from 4 to 1024.
std::array<int, 2> TextureSize(int width, int height);

// A texture bitmap for the viewer from any regular file of an image Qt
// reads, read in a reader process. Throws EConvertError naming the image.
std::string TextureBitmap(const std::string& imagePath);

struct TOutputFile {
    std::string Name;  // within the output folder
    std::string Bytes;
};

// Creates the folder when missing, writes each file to a temporary file of
// its own in it and swaps them all into place, putting back what it
// replaced when one cannot be, so that a failed or interrupted run leaves
// the folder's files as they were: all are written or none. A link in
// place of a file is replaced itself. Throws EConvertError.
void WriteFilesAtomically(const std::filesystem::path& folder, const std::vector<TOutputFile>& files);

// Removes the temporary files of WriteFilesAtomically when the program is
// interrupted (SIGINT, SIGTERM, SIGHUP), then ends it as the signal would;
// while the files are swapped into place, once that has ended.
void RemoveTemporaryFilesOnInterrupt();

struct TSettings {
    std::string Input;
    std::string OutputDir = ".";
    bool Fit = true;
    double Radius = kViewRadius;
    std::optional<TAxis> Up, Front;
    bool Flip = false;
    std::size_t MaxVertices = kMaxMeshVertices;
    std::string Texture1, Texture2;  // images for textyr1.bmp, textyr2.bmp
};

struct TSummary {
    std::string MeshFile;
    std::size_t Vertices = 0, Triangles = 0;
    TWeldReport Weld;
    bool Flipped = false;    // by hand
    bool TurnedOut = false;  // found inside out
    bool TurnedFlat = false;
    bool TurnedBroadSide = false;
    std::optional<TSimplifyReport> Simplified;
};

// The one line said on success, printable.
std::string SummaryLine(const TSummary& summary);

// An imported model's mesh made ready for the viewer as the settings say:
// welded, turned, simplified and fitted. Throws EConvertError.
TSummary PrepareMesh(TImport& model, const TSettings& settings, const TProgress& progress,
                     const std::function<void(const std::string&)>& notice);

// The whole conversion: reads, converts and writes the mesh and the
// bitmaps, only once everything has succeeded. Lines worth telling go to
// notice. Throws EConvertError.
TSummary Convert(const TSettings& settings, const TProgress& progress,
                 const std::function<void(const std::string&)>& notice);

}  // namespace convert
