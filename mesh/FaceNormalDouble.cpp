// The face normal's double-precision path, and where it hands a face to
// the definition.
#include <bit>
#include <cmath>
#include <cstdint>

#include "FaceNormalsWide.h"
#include "mesh/FaceNormalExtended.h"
#include "mesh/Mesh.h"

namespace {

// True when value lies within margin units of its last place of a point
// halfway between two singles, or outside the normal finite range of
// singles, where being such a point cannot be read from its bits: then
// only the definition gives the right single.
bool NeedsExtended(double value, std::uint64_t margin) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto extra = bits & ((std::uint64_t{1} << kExtraBits) - 1);
    const auto exponent = static_cast<std::uint32_t>((bits >> 52) & 0x7ff);
    // Unsigned wrap-around makes each range test one comparison, and the
    // tests are joined without branches: a branch on these bits would be
    // mispredicted half the time.
    const bool singleRange = (exponent - (1023 - 126) <= 126 + 127) | ((bits << 1) == 0);
    return !singleRange | (extra - (kTieBits - margin) <= 2 * margin);
}

}  // namespace

// The double-precision path. Products of singles are exact in double as at
// extended precision, so each component is the exact value rounded once to
// 53 bits instead of 64; rounded on to a single, the two agree unless the
// 53-bit value lies on a point halfway between two singles (the 64-bit one
// lands on such a point only where the 53-bit one does). The root agrees
// unless it lies within kRootTieMargin units of such a point, and a
// quotient of two singles rounds to the same single whether rounded to 64
// bits first or not. Faces with a result on or near such a point, or
// outside the normal range of singles, go to the definition.
void FaceNormal(const TVector3& A, const TVector3& B, const TVector3& C, TVector3& normal) {
    const float ux = A[0] - B[0], uy = A[1] - B[1], uz = A[2] - B[2];
    const float vx = B[0] - C[0], vy = B[1] - C[1], vz = B[2] - C[2];
    const double dx = double{uy} * vz - double{uz} * vy;
    const double dy = double{uz} * vx - double{ux} * vz;
    const double dz = double{ux} * vy - double{uy} * vx;
    const float nx = static_cast<float>(dx), ny = static_cast<float>(dy), nz = static_cast<float>(dz);
    const double root = std::sqrt(double{nx} * nx + double{ny} * ny + double{nz} * nz);
    // Summed rather than or-ed: no branch between the four tests.
    if (NeedsExtended(dx, 0) + NeedsExtended(dy, 0) + NeedsExtended(dz, 0) + NeedsExtended(root, kRootTieMargin) != 0) {
        FaceNormalExtended(A, B, C, normal);
        return;
    }
    const float len = root == 0.0 ? 1.0f : static_cast<float>(root);
    normal = {nx / len, ny / len, nz / len};
}
