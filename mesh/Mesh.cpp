// The mesh's loader, and the choice of path for its face normals.
#include "mesh/Mesh.h"

#include <algorithm>
#include <string>

#include "FaceNormalsWide.h"
#include "TextReader.h"
#include "runtime/system.h"

namespace {

// Set by UseWideFaceNormals.
bool wideFaceNormals = true;

// A vertex record and the use count the vertex normals may need for it.
constexpr std::uint64_t kVertexBytes = sizeof(TMeshVertex) + sizeof(std::uint64_t);
constexpr std::uint64_t kFaceBytes = sizeof(TMeshFace);

std::size_t Entries(std::int32_t count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

// Bytes for count records, or throws "Out of memory" when they would take
// the total above the limit (or cannot even be counted).
std::uint64_t ReserveBytes(std::size_t count, std::uint64_t recordBytes, std::uint64_t used, std::uint64_t limit) {
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(count, recordBytes, &bytes) || __builtin_add_overflow(bytes, used, &bytes) ||
        bytes > limit || bytes > PTRDIFF_MAX)
        throw platform::EOutOfMemory();
    return bytes;
}


// A record the text holds takes at least 6 characters, as "0 0 0" and its
// line feed; only the last one before the end of the text can be shorter.
constexpr std::uint64_t kShortestRecord = 6;

// Room for no more of count records than the text can still hold, so that
// memory follows the file's size, not the counts it claims.
void ReserveHeld(auto& records, std::size_t count, const TTextReader& reader) {
    const std::uint64_t held = std::min<std::uint64_t>(count, reader.CharactersLeftAtMost() / kShortestRecord + 1);
    platform::AllocateOrFail([&] { records.reserve(static_cast<std::size_t>(held)); });
}

// Keeps the positions of the first 65536 vertex records, all that 16-bit
// corners can name; the later ones are read for the face count behind them.
// Records after the end of the text are not walked: they would read as
// zeros, and no face can follow them, since the face count reads 0 there.
void ReadVertices(TTextReader& reader, std::size_t count, std::vector<TMeshVertex>& vertices) {
    ReserveHeld(vertices, std::min(count, kNamedVertices), reader);
    for (std::size_t i = 0; i < count && !reader.Exhausted(); ++i) {
        TVector3 position;
        for (float& coordinate : position) coordinate = reader.ReadSingle();
        reader.ReadLn();
        if (i < kNamedVertices) vertices.push_back({position, {}});
    }
}

void CheckCorner(std::uint16_t corner, std::size_t face, std::size_t vertexCount) {
    if (corner >= vertexCount)
        throw platform::EInOutError(platform::ioerr::InvalidInput, "Vertex index " + std::to_string(corner) +
                                                                        " of face " + std::to_string(face) +
                                                                        " is out of range");
}

// Keeps the face records the text holds; returns how many follow its end.
// Those read as 0 0 0: with all corners on vertex 0 they cover no pixel, so
// they are checked once, as the first of them would be, and not kept.
std::size_t ReadFaces(TTextReader& reader, std::size_t count, std::size_t vertexCount,
                      std::vector<TMeshFace>& faces) {
    ReserveHeld(faces, count, reader);
    for (std::size_t i = 0; i < count; ++i) {
        if (reader.Exhausted()) {
            CheckCorner(0, i, vertexCount);
            return count - i;
        }
        TMeshFace face{};
        // The format's corners are 16-bit numbers: an index of 65536 or
        // more, or below 0, wraps to its low 16 bits, and existing files
        // rely on that, so it is kept rather than refused.
        for (std::uint16_t& corner : face.Corners)
            corner = static_cast<std::uint16_t>(static_cast<std::uint32_t>(reader.ReadInteger()));
        reader.ReadLn();
        for (const std::uint16_t corner : face.Corners) CheckCorner(corner, i, vertexCount);
        faces.push_back(face);
    }
    return 0;
}

// Vertex 0's normal as if the faces after the end of the text had been
// kept: they come after every kept face, and each adds its normal to
// vertex 0 three times. That normal is (0, 0, 0), or not a number where
// vertex 0 is not finite, and adding it again leaves a sum as it was after
// the first time; so the sum of the kept faces gets it once and the count
// gets every corner.
void AddFacesOnVertexZero(std::vector<TMeshVertex>& vertices, const std::vector<TMeshFace>& faces,
                          std::uint64_t facesOnVertexZero) {
    TVector3 sum{0.0f, 0.0f, 0.0f};
    std::uint64_t corners = 3 * facesOnVertexZero;
    for (const TMeshFace& face : faces)
        for (const std::uint16_t corner : face.Corners) {
            if (corner != 0) continue;
            for (int k = 0; k < 3; ++k) sum[k] += face.Normal[k];
            ++corners;
        }
    const TVector3& origin = vertices[0].Position;
    TVector3 normal;
    FaceNormal(origin, origin, origin, normal);
    for (int k = 0; k < 3; ++k) {
        const float total = sum[k] + normal[k];
        vertices[0].Normal[k] = total / static_cast<float>(corners);
    }
}

}  // namespace

void UseWideFaceNormals(bool use) { wideFaceNormals = use; }

void TGLMesh1::LoadFromFile(const std::string& name) {
    platform::TFileSource file(name);
    TTextReader reader(file);
    ReadFromText(reader);
}

void TGLMesh1::ReadFromText(TTextReader& reader) {
    ReadFromText(reader, platform::FileDataMemoryLimit());
}

void TGLMesh1::ReadFromText(TTextReader& reader, std::uint64_t memoryLimit) {
    Clear();
    VertexCount = reader.ReadInteger();
    reader.ReadLn();
    const std::size_t vertexCount = Entries(VertexCount);
    const std::uint64_t vertexBytes = ReserveBytes(vertexCount, kVertexBytes, 0, memoryLimit);
    ReadVertices(reader, vertexCount, Vertices);

    FaceCount = reader.ReadInteger();
    reader.ReadLn();
    const std::size_t faceCount = Entries(FaceCount);
    ReserveBytes(faceCount, kFaceBytes, vertexBytes, memoryLimit);
    const std::size_t facesAfterTheEnd = ReadFaces(reader, faceCount, vertexCount, Faces);

    ComputeFaceNormals();
    ComputeVertexNormals();
    if (facesAfterTheEnd > 0) AddFacesOnVertexZero(Vertices, Faces, facesAfterTheEnd);
}

void TGLMesh1::ComputeFaceNormals() {
    const std::size_t done =
        wideFaceNormals ? ComputeFaceNormalsWide(Vertices.data(), Vertices.size(), Faces.data(), Faces.size()) : 0;
    for (std::size_t i = done; i < Faces.size(); ++i) {
        TMeshFace& face = Faces[i];
        FaceNormal(Vertices[face.Corners[0]].Position, Vertices[face.Corners[1]].Position,
                   Vertices[face.Corners[2]].Position, face.Normal);
    }
}

void TGLMesh1::Clear() {
    VertexCount = 0;
    FaceCount = 0;
    Vertices = {};
    Faces = {};
    UseCounts = {};
}
