// OBJ: the positions ("v") and the faces ("f") of any number of corners up
// to kMaxPolygonCorners, with indices from the start or, negative, back from the line; every
// other line is read past. The text is read in pieces side by side, each
// into arrays of its own joined in order, so that the mesh is the same for
// any number of threads.
//
// Groups, objects and materials are read past too: assimp makes a mesh of
// each and its scene lists them in an order of its own, so for a file of
// several the triangles are the same but come in another order.
#include <charconv>

#include "OwnReaders.h"
#include "Workers.h"

namespace convert {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What one piece of the text holds.
struct TPiece {
    TPositions Positions;
    // Each face's corners, from the first vertex of the file, or for the
    // corners listed in Relative, from the first vertex of the piece.
    std::vector<std::int64_t> Corners;
    std::vector<std::size_t> Relative;
    std::vector<std::uint16_t> Sizes;
    std::size_t MostTriangles = 0;  // each face's corners less two
    TTriangles Triangles;
    std::vector<std::string> Libraries;  // as the mtllib lines name them
    std::string Refusal;
};

std::vector<std::string_view> Blanked(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at == line.size()) return words;
        const std::size_t begin = at;
        while (at < line.size() && !IsBlank(line[at])) ++at;
        words.push_back(line.substr(begin, at - begin));
    }
}

// "v x y z", "v x y z w" (divided by w) or "v x y z r g b".
bool ReadPosition(std::string_view line, TPiece& piece) {
    std::array<float, 7> values{};
    std::size_t count = 0, at = 1;
    while (true) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at == line.size()) break;
        const std::size_t begin = at;
        while (at < line.size() && !IsBlank(line[at])) ++at;
        if (count == values.size()) return false;
        const std::optional<float> value = ParseFloat(line.substr(begin, at - begin));
        if (!value) return false;
        values[count++] = *value;
    }
    if (count == 4) {
        if (values[3] == 0) return false;
        piece.Positions.push_back({values[0] / values[3], values[1] / values[3], values[2] / values[3]});
        return true;
    }
    if (count != 3 && count != 6) return false;
    piece.Positions.push_back({values[0], values[1], values[2]});
    return true;
}

// An index as assimp reads it: no zero, no plus, no leading zero.
std::optional<std::int64_t> ParseIndex(std::string_view text) {
    const std::size_t digits = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() <= digits || text[digits] < '1' || text[digits] > '9' || text.size() > digits + 10)
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "f v v v ...", each corner "v", "v/t", "v//n" or "v/t/n".
bool ReadFace(std::string_view line, TPiece& piece) {
    const std::vector<std::string_view> corners = Blanked(line.substr(1));
    if (corners.size() > kMaxPolygonCorners) return false;
    for (const std::string_view corner : corners) {
        std::size_t slashes = 0;
        for (std::size_t at = 0, begin = 0; at <= corner.size(); ++at) {
            if (at < corner.size() && corner[at] != '/') continue;
            const std::string_view part = corner.substr(begin, at - begin);
            const std::optional<std::int64_t> index = ParseIndex(part);
            // Only the position's index is needed; the others must still be
            // indices, as assimp stops at what is not.
            if (slashes == 0 ? !index : !part.empty() && !index) return false;
            if (slashes == 0) {
                if (*index < 0) piece.Relative.push_back(piece.Corners.size());
                piece.Corners.push_back(*index < 0 ? static_cast<std::int64_t>(piece.Positions.size()) + *index
                                                   : *index - 1);
            }
            if (at < corner.size() && ++slashes > 2) return false;
            begin = at + 1;
        }
    }
    piece.Sizes.push_back(static_cast<std::uint16_t>(corners.size()));
    if (corners.size() >= 3) piece.MostTriangles += corners.size() - 2;
    return true;
}

bool StartsWith(std::string_view line, std::string_view word) {
    return line.substr(0, word.size()) == word && (line.size() == word.size() || IsBlank(line[word.size()]));
}

// The rest of an mtllib line, as assimp takes it: one name, blanks and all
// but those around it.
std::string LibraryName(std::string_view line) {
    line.remove_prefix(std::string_view("mtllib").size());
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
    return std::string(line);
}

// Lines end at "\n" or "\r", as assimp reads them; a line is read by its
// first character, blanks before it making it one read past.
void ReadPiece(std::string_view text, TPiece& piece) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty()) continue;
        if (line.back() == '\\') {
            piece.Refusal = "a line continued on the next";
            return;
        }
        bool read = true;
        switch (line[0]) {
            case 'v':
                if (line.size() > 1 && IsBlank(line[1])) read = ReadPosition(line, piece);
                break;
            case 'f':
                read = StartsWith(line, "f") && ReadFace(line, piece);
                break;
            case 'p':
            case 'l':
                piece.Refusal = "points or lines";
                return;
            case 'm':
                if (StartsWith(line, "mtllib")) piece.Libraries.push_back(LibraryName(line));
                break;
            case 'c':
                if (StartsWith(line, "cstype")) {
                    piece.Refusal = "curves or surfaces";
                    return;
                }
                break;
            default: break;
        }
        if (!read) {
            piece.Refusal = "a line not of the format, or a face of too many corners: " +
                            std::string(line.substr(0, 40));
            return;
        }
    }
}

// The piece's faces as triangles, its indices made the file's.
void CutFaces(TPiece& piece, std::size_t firstPosition, const TPositions& positions) {
    for (const std::size_t r : piece.Relative) piece.Corners[r] += static_cast<std::int64_t>(firstPosition);
    for (const std::int64_t corner : piece.Corners)
        if (corner < 0 || corner >= static_cast<std::int64_t>(positions.size())) {
            piece.Refusal = "a face naming a vertex the file does not have";
            return;
        }
    // Each corner is a vertex of its own in assimp's mesh: no triangle of
    // one face starts where one of another face did.
    TFaceSplitter splitter(positions, false);
    piece.Triangles.reserve(piece.MostTriangles);
    std::vector<std::uint32_t> corners;
    std::size_t at = 0;
    for (const std::uint16_t size : piece.Sizes) {
        corners.assign(piece.Corners.begin() + static_cast<std::ptrdiff_t>(at),
                       piece.Corners.begin() + static_cast<std::ptrdiff_t>(at + size));
        if (!splitter.Add(corners, piece.Triangles)) {
            piece.Refusal = "a polygon too costly to cut into triangles";
            return;
        }
        at += size;
    }
}

}  // namespace

TOwnReading ReadObj(TBytes file, std::size_t workers) {
    // Pieces of a megabyte at least, few enough for their arrays to cost
    // little to join.
    return ReadObjInPieces(file, workers, std::max<std::size_t>(file.size() / (4 * workers + 1), 1 << 20));
}

TOwnReading ReadObjInPieces(TBytes file, std::size_t workers, std::size_t pieceSize) {
    std::string_view text(file.data(), file.size());
    if (text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFE\xFF") || text.starts_with("\xFF\xFE"))
        return TOwnReading::Refuse("a byte order mark");
    const std::vector<std::string_view> parts =
        SplitAtLines(text, text.size() / std::max<std::size_t>(pieceSize, 1) + 1);
    std::vector<TPiece> pieces(parts.size());
    ForEachIndex(parts.size(), workers, [&](std::size_t i) { ReadPiece(parts[i], pieces[i]); });

    std::vector<std::size_t> firstPosition(pieces.size() + 1);
    std::size_t mostTriangles = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].Refusal.empty()) return TOwnReading::Refuse(pieces[i].Refusal);
        firstPosition[i + 1] = firstPosition[i] + pieces[i].Positions.size();
        mostTriangles += pieces[i].MostTriangles;
    }
    CheckCaps(firstPosition.back(), mostTriangles);
    TTriangleMesh mesh;
    mesh.Positions.resize(firstPosition.back());
    ForEachIndex(pieces.size(), workers, [&](std::size_t i) {
        std::copy(pieces[i].Positions.begin(), pieces[i].Positions.end(),
                  mesh.Positions.begin() + static_cast<std::ptrdiff_t>(firstPosition[i]));
    });
    ForEachIndex(pieces.size(), workers, [&](std::size_t i) { CutFaces(pieces[i], firstPosition[i], mesh.Positions); });

    // A polygon without ears gives fewer triangles than its corners less
    // two, so the pieces' places are known only now.
    std::vector<std::size_t> firstTriangle(pieces.size() + 1);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (!pieces[i].Refusal.empty()) return TOwnReading::Refuse(pieces[i].Refusal);
        firstTriangle[i + 1] = firstTriangle[i] + pieces[i].Triangles.size();
    }
    mesh.Triangles.resize(firstTriangle.back());
    ForEachIndex(pieces.size(), workers, [&](std::size_t i) {
        std::copy(pieces[i].Triangles.begin(), pieces[i].Triangles.end(),
                  mesh.Triangles.begin() + static_cast<std::ptrdiff_t>(firstTriangle[i]));
    });
    TOwnReading reading{std::move(mesh), {}, {}, {}};
    for (TPiece& piece : pieces)
        for (std::string& name : piece.Libraries)
            if (!name.empty()) reading.NamedFiles.push_back(std::move(name));
    return reading;
}

}  // namespace convert
