// spinview-convert: brings a model in a common 3D format into the viewer's
// mesh file. The whole conversion and what it says about itself; the
// stages, each a function over plain arrays that the tests run without
// files, have private headers beside their sources: assimp reads,
// meshoptimizer welds and simplifies, the code here glues and checks.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "mesh/MeshWriter.h"

namespace convert {

// One of the six axis directions: Index 0, 1, 2 for x, y, z; Sign +1 or -1.
struct TAxis {
    int Index = 2;
    int Sign = 1;
    bool operator==(const TAxis&) const = default;
};

// "x", "-z", ...; nothing for any other text.
std::optional<TAxis> ParseAxis(std::string_view text);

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

struct TWeldReport {
    std::size_t VerticesBefore = 0;
    std::size_t VerticesAfter = 0;
    std::size_t DegenerateDropped = 0;  // triangles that lost a corner to the weld
};

struct TSimplifyReport {
    std::size_t VerticesBefore = 0, TrianglesBefore = 0;
    std::size_t VerticesAfter = 0, TrianglesAfter = 0;
    double RelativeError = 0;  // as a share of the model's extent
    bool Sloppy = false;       // the regular simplifier stalled
};

// The viewer looks from 15 units away and clips at 3: a model within 4
// units of the origin stays whole in the window however it is turned.
inline constexpr double kViewRadius = 4.0;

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

// The whole conversion: reads, converts and writes the mesh and the
// bitmaps, only once everything has succeeded. Lines worth telling go to
// notice. Throws EConvertError.
TSummary Convert(const TSettings& settings, const TProgress& progress,
                 const std::function<void(const std::string&)>& notice);

}  // namespace convert
