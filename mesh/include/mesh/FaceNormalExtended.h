// The face normal as defined, evaluated step by step: the reference that
// FaceNormal's faster paths are built to match bit for bit, and what they
// fall back on where they cannot vouch for a result.
#pragma once

#include "mesh/Mesh.h"

// The definition: each coordinate difference rounded to a single as SSE
// rounds it, then each cross-product component, the root of their squares
// and each quotient at extended precision (a 64-bit significand, ties to
// even, as the x87 unit under the control word 0x133F rounds), each result
// rounded once more to a single; a length of 0 taken as 1; every NaN the one
// x86-64 makes. On x86 the x87 unit computes it; elsewhere FaceNormalSoft.
void FaceNormalExtended(const TVector3& A, const TVector3& B, const TVector3& C, TVector3& normal);

// The same bits from integer arithmetic alone, on any processor; slow.
void FaceNormalSoft(const TVector3& A, const TVector3& B, const TVector3& C, TVector3& normal);
