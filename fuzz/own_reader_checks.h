// What every reader's mesh must hold, whatever the bytes: corners within
// the positions, and arrays that the bytes can fill. Coordinates may be
// infinite or NaN, as binary files can hold them; the converter refuses
// those later.
#pragma once

#include <cstdlib>
#include <cstring>

#include "OwnReaders.h"

namespace fuzzing {

inline void Check(bool condition) {
    if (!condition) std::abort();
}

inline void CheckReading(const convert::TOwnReading& reading, std::size_t size) {
    Check(reading.Mesh.has_value() != !reading.Refusal.empty());
    if (!reading.Mesh) return;
    const convert::TTriangleMesh& mesh = *reading.Mesh;
    for (const convert::TTriangle& triangle : mesh.Triangles)
        for (const std::uint32_t corner : triangle) Check(corner < mesh.Positions.size());
    // The densest: a binary PLY quad of 5 bytes makes two triangles, and
    // a vertex of three one-byte coordinates takes 3.
    Check(mesh.Triangles.size() <= size / 2 + 1 && mesh.Positions.size() <= size / 3 + 1);
}

// Readings equal in their answer and every bit of their mesh.
inline bool SameReading(const convert::TOwnReading& a, const convert::TOwnReading& b) {
    if (a.Mesh.has_value() != b.Mesh.has_value()) return false;
    if (!a.Mesh) return a.Refusal == b.Refusal;
    const convert::TPositions &x = a.Mesh->Positions, &y = b.Mesh->Positions;
    return a.Mesh->Triangles == b.Mesh->Triangles && x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(convert::TPosition)) == 0);
}

// Reads the bytes with one thread and checks the mesh; a model beyond the
// caps is a fine answer.
inline void ReadAndCheck(convert::TOwnReader reader, const std::uint8_t* data, std::size_t size) {
    try {
        CheckReading(reader(convert::TBytes(reinterpret_cast<const char*>(data), size), 1), size);
    } catch (const convert::ETooLargeModel&) {
    }
}

}  // namespace fuzzing
