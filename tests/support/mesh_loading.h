// Loading a mesh from text in a test, and the table of load cases that the
// loader's tests and the hostile-file tests both fill.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "TextReader.h"
#include "mesh/Mesh.h"

namespace meshtest {

inline constexpr std::uint64_t kPlenty = std::uint64_t{1} << 30;
// No limit: only what the file holds may cost memory and time.
inline constexpr std::uint64_t kUnlimited = UINT64_MAX;

// Loads text into the mesh; the error's description, if any.
inline std::optional<std::string> Load(TGLMesh1& mesh, std::string_view text, std::uint64_t memoryLimit = kPlenty) {
    platform::TMemorySource source(text);
    TTextReader reader(source);
    try {
        mesh.ReadFromText(reader, memoryLimit);
    } catch (const platform::Exception& error) {
        return error.Message();
    }
    return std::nullopt;
}

// Three vertices, the records of the example triangle.
inline const std::string kVertices3 = "3\n0 0 0\n1 0 0\n0 1 0\n";

struct LoadCase {
    const char* name;
    std::string text;
    std::int32_t vertexCount;
    std::int32_t faceCount;
    std::size_t verticesHeld;
    std::size_t facesHeld;
    const char* error;  // nullptr: loads
    std::uint64_t memoryLimit = kPlenty;
};

// A failing case is named, not dumped byte by byte.
inline void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class MeshLoaderCases : public testing::TestWithParam<LoadCase> {};

}  // namespace meshtest
