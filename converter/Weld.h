// Welding the corners that share a position.
#pragma once

#include <cstddef>
#include <optional>

#include "Geometry.h"
#include "OwnReaders.h"
#include "Workers.h"

namespace convert {

// Makes corners at the same position one vertex, whatever else the file
// kept apart there (normals, texture coordinates), so that smooth shading
// averages across such seams; drops the triangles left with two corners
// on one vertex and the vertices no triangle uses. The welded vertices are
// numbered in the order the triangles first use them. A mesh with a
// coordinate that is not finite is left as it is: equal NaN corners would
// be joined.
TWeldReport WeldByPosition(TTriangleMesh& mesh, std::size_t workers = AvailableProcessors());

// Makes mesh what WeldByPosition makes of the mesh of those corners, and
// gives its report, without that mesh of corners in between; nothing
// where a coordinate is not finite.
std::optional<TWeldReport> WeldPackedCorners(const TPackedCorners& corners, TTriangleMesh& mesh,
                                             std::size_t workers = AvailableProcessors());

// ReadStl, and welded by position where the file is binary and its
// coordinates are finite: the weld then reads the facets in the file, not
// a mesh of their 3 corners each made first.
TOwnReading ReadStlWelded(TBytes file, std::size_t workers = AvailableProcessors());

}  // namespace convert
