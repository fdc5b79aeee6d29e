// Loading a mesh from text in a test, and the table of load cases that the
// loader's tests and the hostile-file tests both fill.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

#include "mesh/Mesh.h"

namespace meshtest {

inline constexpr std::uint64_t kPlenty = std::uint64_t{1} << 30;

// Loads text into the mesh; the error's description, if any.
inline std::optional<std::string> Load(TGLMesh1& mesh, std::string_view text, std::uint64_t memoryLimit = kPlenty) {
    platform::TMemorySource source(text);
    platform::TTextReader reader(source);
    try {
        mesh.ReadFromText(reader, memoryLimit);
    } catch (const platform::Exception& error) {
        return error.Message();
    }
    return std::nullopt;
}

struct LoadCase {
    const char* name;
    std::string text;
    std::int32_t vertexCount;
    std::int32_t faceCount;
    std::size_t facesHeld;
    const char* error;  // nullptr: loads
};

class MeshLoaderCases : public testing::TestWithParam<LoadCase> {};

}  // namespace meshtest
