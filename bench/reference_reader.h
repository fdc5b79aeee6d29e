// The yardstick for our loader: the whole file in one read, numbers by
// std::from_chars, none of the text format's reading rules. It fills the
// same arrays as our loader but computes no normals.
#pragma once

#include <string>

#include "mesh/Mesh.h"

namespace bench {

// Throws std::runtime_error when the file cannot be read or parsed.
void ReferenceLoad(const std::string& path, TGLMesh1& mesh);

}  // namespace bench
