// Welding the corners that share a position.
#pragma once

#include <cstddef>

#include "Geometry.h"
#include "Workers.h"

namespace convert {

// Makes corners at the same position one vertex, whatever else the file
// kept apart there (normals, texture coordinates), so that smooth shading
// averages across such seams; drops the triangles left with two corners
// on one vertex and the vertices no triangle uses. The welded vertices are
// numbered in the order the triangles first use them.
TWeldReport WeldByPosition(TTriangleMesh& mesh, std::size_t workers = AvailableProcessors());

}  // namespace convert
