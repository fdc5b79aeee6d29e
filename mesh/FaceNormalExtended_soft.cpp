// Without the x87 unit, the definition is the evaluation in integers.
#include "mesh/FaceNormalExtended.h"

void FaceNormalExtended(const TVector3& A, const TVector3& B, const TVector3& C, TVector3& normal) {
    FaceNormalSoft(A, B, C, normal);
}
