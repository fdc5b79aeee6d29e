// The one writer of the mesh text format that TGLMesh1::LoadFromFile reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

using TMeshCorners = std::array<std::uint32_t, 3>;

// Corners are stored in 16 bits, so no more vertices than this can be named.
inline constexpr std::size_t kMaxMeshVertices = 65536;

// Calls work(i) once for every i below count, in any order and on as many
// threads as it likes, and returns when all calls have ended.
using TForEachIndex = std::function<void(std::size_t count, const std::function<void(std::size_t)>& work)>;

// The file text of a mesh: the counts and records, each coordinate as the
// shortest text that reads back to the same single, LF line ends. Pieces
// of it are formatted each by a call of forEachIndex's work, where one is
// given; the text is the same either way. Throws std::invalid_argument,
// before writing anything, for more than kMaxMeshVertices vertices, a
// coordinate that is not finite (the reader has no notation for it), a
// corner not below the vertex count, or more faces than the format's
// count can hold.
std::string MeshText(std::span<const std::array<float, 3>> positions, std::span<const TMeshCorners> faces,
                     const TForEachIndex& forEachIndex = nullptr);
