// Face normals several at a time, where the processor has the instructions
// for it; and the tests that FaceNormal's double-precision path and the
// wide paths make of their results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "mesh/Mesh.h"

// A double's fraction bits beyond a single's, and what they hold at a
// point halfway between two singles.
inline constexpr int kExtraBits = 52 - 23;
inline constexpr std::uint64_t kTieBits = std::uint64_t{1} << (kExtraBits - 1);
// How near such a point, in units of a double's last place, the double
// root of a sum of squares must lie to be handed to the definition. The
// double root is within 2 units of the exact root (the sum's two roundings
// move it by at most 2^-52 relatively, which the root halves, and the
// root's own rounding adds at most half of 2^-52), the definition's within
// 1/500 of a unit, so any margin of 3 or more keeps the two on one side of
// every such point. 16 leaves room to spare; only one root in about 16
// million lies that near.
inline constexpr std::uint64_t kRootTieMargin = 16;

// Fills the normals of faces[0, n) with the bits FaceNormal gives, for the
// largest n <= faceCount that the wide path takes, and returns n: 0 where
// the processor has no wide path. Every corner index must be below
// vertexCount.
// For tests and benchmarks: with false, ComputeFaceNormals takes every face
// one at a time, as on a processor without a wide path, for the rest of
// the process or until called again with true.
void UseWideFaceNormals(bool use);

std::size_t ComputeFaceNormalsWide(const TMeshVertex* vertices, std::size_t vertexCount, TMeshFace* faces,
                                   std::size_t faceCount);
