// A closed torus written as our mesh text, OBJ, STL and PLY, so that
// every loader in the benchmarks reads the same geometry.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct TorusSize {
    int rings;       // around the main circle
    int segments;    // around the tube
    int repeats;     // the face list written this many times over
};

// 256 x 256: exactly 65,536 vertices (the format's limit) and 131,072 faces.
inline constexpr TorusSize kFullTorus{256, 256, 1};

std::int64_t VertexCount(TorusSize size);
std::int64_t FaceCount(TorusSize size);

// Writes the files; throws std::runtime_error when they cannot be written.
void WriteMan(const std::string& path, TorusSize size);
void WriteObj(const std::string& path, TorusSize size);
// Binary STL (each facet its own three corners) and binary PLY, little-endian.
void WriteStl(const std::string& path, TorusSize size);
void WritePly(const std::string& path, TorusSize size);

}  // namespace bench
