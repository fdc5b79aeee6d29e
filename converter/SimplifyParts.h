// Simplifying a large mesh part by part, side by side, before the passes
// over the whole.
#pragma once

#include <cstddef>

#include "Geometry.h"

namespace convert {

// An error bound, relative to the mesh simplified, as large as that mesh
// itself: the target decides where simplifying stops.
inline constexpr float kAnyError = 1.0f;

// Triangles to keep for each one, as at least three corners, at most all.
std::size_t TargetIndexCount(std::size_t indexCount, double share);

// Cuts the mesh into parts of about trianglesPerPart neighbouring
// triangles and simplifies them side by side toward about the given count
// of vertices in all, keeping the model's borders and the cuts between
// parts, so that the parts still meet edge to edge: a first round thins
// the whole mesh evenly, a second, across other cuts, what the first kept
// whole. The same mesh comes out for any number of workers. The sum of
// the rounds' largest errors, in the model's units.
double SimplifyInParts(TTriangleMesh& mesh, std::size_t trianglesPerPart, std::size_t vertices, std::size_t workers);

}  // namespace convert
