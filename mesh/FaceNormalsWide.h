// Face normals eight at a time, on processors with AVX2.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mesh/Mesh.h"

// What FaceNormal's double-precision path tests, the same in both of its
// forms: a double's fraction bits beyond a single's, what they hold at a
// point halfway between two singles, and how near such a point, in units
// of a double's last place, a root must lie for the extended evaluation to
// decide it (its rounding errors come to at most 4 units).
inline constexpr int kExtraBits = 52 - 23;
inline constexpr std::uint64_t kTieBits = std::uint64_t{1} << (kExtraBits - 1);
inline constexpr std::uint64_t kRootTieMargin = 16;

// Fills the normals of faces[0, n) for the largest n <= faceCount that is
// a multiple of eight, with the bits FaceNormal gives, and returns n: 0
// where the processor lacks AVX2. Every corner index must be below
// vertexCount.
std::size_t ComputeFaceNormalsWide(const TMeshVertex* vertices, std::size_t vertexCount, TMeshFace* faces,
                                   std::size_t faceCount);
