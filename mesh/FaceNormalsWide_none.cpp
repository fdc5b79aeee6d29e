// No wide path on this processor: FaceNormal takes every face.
#include "FaceNormalsWide.h"

std::size_t ComputeFaceNormalsWide(const TMeshVertex*, std::size_t, TMeshFace*, std::size_t) { return 0; }
