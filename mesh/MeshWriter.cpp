#include "mesh/MeshWriter.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Longer than any shortest single ("-1.17549435e-38") or 64-bit count.
constexpr std::size_t kNumberRoom = 24;

// Characters of the longest corner of a mesh of this many vertices.
std::size_t CornerDigits(std::size_t vertexCount) {
    std::size_t digits = 1;
    for (std::size_t largest = vertexCount > 0 ? vertexCount - 1 : 0; largest >= 10; largest /= 10) ++digits;
    return digits;
}

void CheckMesh(std::span<const std::array<float, 3>> positions, std::span<const TMeshCorners> faces) {
    if (positions.size() > kMaxMeshVertices)
        throw std::invalid_argument(std::to_string(positions.size()) + " vertices, more than the " +
                                    std::to_string(kMaxMeshVertices) + " a mesh file can index");
    if (faces.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw std::invalid_argument(std::to_string(faces.size()) + " faces, more than a mesh file can count");
    for (std::size_t i = 0; i < positions.size(); ++i)
        for (const float coordinate : positions[i])
            if (!std::isfinite(coordinate))
                throw std::invalid_argument("vertex " + std::to_string(i) + " has a coordinate that is not finite");
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (const std::uint32_t corner : faces[i])
            if (corner >= positions.size())
                throw std::invalid_argument("corner " + std::to_string(corner) + " of face " + std::to_string(i) +
                                            " is not below the vertex count");
}

// The text is sized for its longest records, so a number always fits.
template <class Number>
char* PutLine(char* out, char* end, Number value) {
    out = std::to_chars(out, end, value).ptr;
    *out++ = '\n';
    return out;
}

template <class Number>
char* PutLine(char* out, char* end, const std::array<Number, 3>& record) {
    out = std::to_chars(out, end, record[0]).ptr;
    *out++ = ' ';
    out = std::to_chars(out, end, record[1]).ptr;
    *out++ = ' ';
    return PutLine(out, end, record[2]);
}

}  // namespace

std::string MeshText(std::span<const std::array<float, 3>> positions, std::span<const TMeshCorners> faces) {
    CheckMesh(positions, faces);
    std::string text;
    text.resize(2 * (kNumberRoom + 1) + positions.size() * 3 * (kNumberRoom + 1) +
                faces.size() * 3 * (CornerDigits(positions.size()) + 1));
    char* out = text.data();
    char* const end = out + text.size();
    out = PutLine(out, end, positions.size());
    for (const auto& position : positions) out = PutLine(out, end, position);
    out = PutLine(out, end, faces.size());
    for (const TMeshCorners& face : faces) out = PutLine(out, end, face);
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}
