// Simplifying a mesh until it fits the viewer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Geometry.h"
#include "Workers.h"

namespace convert {

// A mesh of at least kPartsFrom triangles is first simplified in parts of
// about kTrianglesPerPart, side by side; a smaller one by passes over the
// whole alone.
inline constexpr std::size_t kPartsFrom = 131072;
inline constexpr std::size_t kTrianglesPerPart = 16384;

struct TSimplifyPlan {
    std::size_t Workers = AvailableProcessors();  // threads; the result is the same for any number
    std::size_t PartsFrom = kPartsFrom;
    std::size_t TrianglesPerPart = kTrianglesPerPart;
};

// Simplifies a mesh of more than maxVertices vertices until it has at most
// that many, keeping its borders; nothing when it already fits. Throws
// EConvertError (naming file) when it cannot get there.
std::optional<TSimplifyReport> SimplifyToFit(TTriangleMesh& mesh, std::size_t maxVertices, const std::string& file,
                                             const TProgress& progress, const TSimplifyPlan& plan = {});

}  // namespace convert
