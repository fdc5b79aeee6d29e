// The definition in the x87 unit's own extended format: long double is
// that format here, and the program's control word makes it round at 64
// bits.
#include <cmath>
#include <limits>

#include "mesh/FaceNormalExtended.h"

static_assert(std::numeric_limits<long double>::digits == 64, "long double must be the x87 format");

void FaceNormalExtended(const TVector3& A, const TVector3& B, const TVector3& C, TVector3& normal) {
    using Extended = long double;
    const float ux = A[0] - B[0], uy = A[1] - B[1], uz = A[2] - B[2];
    const float vx = B[0] - C[0], vy = B[1] - C[1], vz = B[2] - C[2];
    const float nx = static_cast<float>(Extended{uy} * vz - Extended{uz} * vy);
    const float ny = static_cast<float>(Extended{uz} * vx - Extended{ux} * vz);
    const float nz = static_cast<float>(Extended{ux} * vy - Extended{uy} * vx);
    float len = static_cast<float>(std::sqrt(Extended{nx} * nx + Extended{ny} * ny + Extended{nz} * nz));
    if (len == 0.0f) len = 1.0f;
    // A quotient of two singles rounded to 64 bits and then to a single is
    // the quotient rounded once to a single, so single division (SSE) gives
    // the extended result, as compilers know: stated here, so that its NaN
    // is always SSE's, whatever the compiler does.
    normal = {nx / len, ny / len, nz / len};
}
