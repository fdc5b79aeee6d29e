/*
 * Turns vertex positions and triangle corners into the text of a mesh file: the vertex count, one
 * line per vertex, the face count, one line per face. The mesh is checked first, because the later
 * steps size their buffers on the strength of those checks. The text is then cut into pieces that
 * are formatted independently, each into its own string, and joined at offsets summed from their
 * lengths, so the result doesn't depend on the order in which the pieces are run.
 */
#include "mesh/MeshWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {

// Longer than any shortest single ("-1.17549435e-38") or 64-bit count.
constexpr std::size_t kNumberRoom = 24;

// Characters of the longest corner of a mesh of this many vertices.
std::size_t CornerDigits(std::size_t vertexCount) {
    // The largest corner is one below the vertex count: 10 vertices need 1 digit (9), 11 need 2
    // (10). No vertices still gives 1.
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
    // to_chars would write these as "inf" or "nan", which ParseSingle rejects for having no
    // digits.
    for (std::size_t i = 0; i < positions.size(); ++i)
        for (const float coordinate : positions[i])
            if (!std::isfinite(coordinate))
                throw std::invalid_argument("vertex " + std::to_string(i) + " has a coordinate that is not finite");
    // This bound is also what makes CornerDigits enough room for every corner.
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (const std::uint32_t corner : faces[i])
            if (corner >= positions.size())
                throw std::invalid_argument("corner " + std::to_string(corner) + " of face " + std::to_string(i) +
                                            " is not below the vertex count");
}

// The text is sized for its longest records, so a number always fits.
template <class Number>
char* PutLine(char* out, char* end, Number value) {
    // The error code of to_chars is not looked at; the room given by Lines rules out a number that
    // doesn't fit. A float gets the shortest form that reads back as the same value.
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

// Records of a piece of the text formatted on its own: a few dozen
// pieces for the largest meshes, one for small ones.
constexpr std::size_t kVerticesPerPiece = 4096;
constexpr std::size_t kFacesPerPiece = 8192;

// The lines of records, each given room characters at most.
template <class Record>
std::string Lines(std::span<const Record> records, std::size_t room) {
    std::string text;
    // Sized for the worst case up front, then cut to what was written, so PutLine never has to
    // grow the string.
    text.resize(records.size() * room);
    char* out = text.data();
    char* const end = out + text.size();
    for (const Record& record : records) out = PutLine(out, end, record);
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

// Rounds up, so 4097 vertices make 2 pieces, and no records make none.
std::size_t Pieces(std::size_t records, std::size_t perPiece) { return (records + perPiece - 1) / perPiece; }

template <class Record>
std::span<const Record> Piece(std::span<const Record> records, std::size_t perPiece, std::size_t piece) {
    const std::size_t first = piece * perPiece;
    return records.subspan(first, std::min(perPiece, records.size() - first));
}

}  // namespace

std::string MeshText(std::span<const std::array<float, 3>> positions, std::span<const TMeshCorners> faces,
                     const TForEachIndex& forEachIndex) {
    CheckMesh(positions, faces);
    // The vertex count, the vertices' pieces, the face count, the faces'.
    const std::size_t counts[] = {positions.size(), faces.size()};
    // With 5000 vertices, pieces 1 and 2 hold vertices, piece 3 the face count, and faces start at
    // piece 4.
    const std::size_t faceCountPiece = 1 + Pieces(positions.size(), kVerticesPerPiece);
    // One more for the space or line feed after each corner: with 11 vertices, "10 10 10" and its
    // line feed fill exactly 3 * 3 characters.
    const std::size_t cornerRoom = CornerDigits(positions.size()) + 1;
    std::vector<std::string> pieces(faceCountPiece + 1 + Pieces(faces.size(), kFacesPerPiece));
    // Each call writes only its own element of pieces, whose size is fixed by now, so different
    // indices may run at the same time.
    const auto format = [&](std::size_t piece) {
        if (piece == 0 || piece == faceCountPiece)
            pieces[piece] = Lines(std::span<const std::size_t>(&counts[piece == 0 ? 0 : 1], 1), kNumberRoom + 1);
        else if (piece < faceCountPiece)
            pieces[piece] = Lines(Piece(positions, kVerticesPerPiece, piece - 1), 3 * (kNumberRoom + 1));
        else
            pieces[piece] = Lines(Piece(faces, kFacesPerPiece, piece - faceCountPiece - 1), 3 * cornerRoom);
    };
    const TForEachIndex inTurn = [](std::size_t count, const std::function<void(std::size_t)>& work) {
        for (std::size_t i = 0; i < count; ++i) work(i);
    };
    const TForEachIndex& run = forEachIndex ? forEachIndex : inTurn;
    // The runner must have finished every index before it returns: the offsets below need all the
    // lengths.
    run(pieces.size(), format);
    std::vector<std::size_t> offsets(pieces.size() + 1, 0);
    for (std::size_t piece = 0; piece < pieces.size(); ++piece)
        offsets[piece + 1] = offsets[piece] + pieces[piece].size();
    std::string text(offsets.back(), '\0');
    // The target ranges don't overlap, so these copies may also run in any order.
    run(pieces.size(), [&](std::size_t piece) { pieces[piece].copy(&text[offsets[piece]], pieces[piece].size()); });
    return text;
}
