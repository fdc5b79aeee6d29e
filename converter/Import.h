// Reading a model into one triangle mesh.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "Geometry.h"
#include "Reader.h"

namespace convert {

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
    // How the reader welded the mesh, where it did: the weld of a file
    // that repeats its corners (STL) shrinks what it sends several times.
    std::optional<TWeldReport> Weld;
};

// Reads a model through assimp, in a reader process within budgets that
// grow with the bytes of the files it opens (see Reader.h). Throws
// EConvertError naming the file: missing, not a regular file, unreadable,
// unsupported, corrupt, naming a file that is not a regular one, beyond
// the budgets, or without triangles.
TImport ImportModel(const std::string& path, const TProgress& progress, const TReaderBudget& budget = {});

}  // namespace convert
