#include "mesh/Mesh.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>
#include <string>

#include "mesh/FaceNormalExtended.h"
#include "FaceNormalsWide.h"
#include "TextReader.h"
#include "runtime/system.h"

namespace {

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

}  // namespace

namespace {

// Set by UseWideFaceNormals.
bool wideFaceNormals = true;

// True when value lies within margin units of its last place of a point
// halfway between two singles, or outside the normal finite range of
// singles, where being such a point cannot be read from its bits: then
// only the definition gives the right single.
bool NeedsExtended(double value, std::uint64_t margin) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto extra = bits & ((std::uint64_t{1} << kExtraBits) - 1);
    const auto exponent = static_cast<std::uint32_t>((bits >> 52) & 0x7ff);
    // Unsigned wrap-around makes each range test one comparison, and the
    // tests are joined without branches: a branch on these bits would be
    // mispredicted half the time.
    const bool singleRange = (exponent - (1023 - 126) <= 126 + 127) | ((bits << 1) == 0);
    return !singleRange | (extra - (kTieBits - margin) <= 2 * margin);
}

// What x86 makes of 0 / 0, its negative "indefinite" NaN. ARM makes a
// positive one, so the vertex normals that divide 0 by 0 are given this
// one explicitly.
const float kIndefinite = std::bit_cast<float>(0xffc00000u);

// A vertex's normal sum and its use count, in one register so that each
// corner costs one addition. The three sums are the very additions of the
// in-place loop of ComputeVertexNormals, in the same order; the count, a
// single, is exact while below 2^24.
using TNormalSum = float __attribute__((vector_size(16)));
constexpr std::size_t kMaxSummedFaces = ((std::size_t{1} << 24) - 1) / 3;
// Corners name vertices by 16 bits: later vertices have no faces.
constexpr std::size_t kNamedVertices = 65536;

// The vertex normals from sums kept apart from the vertex records, at most
// 1 MiB of them: one aligned addition per corner instead of three and a
// count. False, with nothing done, where there is no memory for the sums.
bool SumVertexNormals(std::vector<TMeshVertex>& vertices, const std::vector<TMeshFace>& faces) {
    std::vector<TNormalSum> sums;
    try {
        sums.assign(std::min(vertices.size(), kNamedVertices), TNormalSum{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const TMeshFace& face : faces) {
        const TNormalSum normal{face.Normal[0], face.Normal[1], face.Normal[2], 1.0f};
        for (const std::uint16_t corner : face.Corners) sums[corner] += normal;
    }
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const TNormalSum sum = i < sums.size() ? sums[i] : TNormalSum{};
        if (sum[3] == 0.0f) {
            // An unused vertex, whose normal is never drawn: 0 / 0.
            vertices[i].Normal = {kIndefinite, kIndefinite, kIndefinite};
            continue;
        }
        const TNormalSum average = sum / TNormalSum{sum[3], sum[3], sum[3], sum[3]};
        vertices[i].Normal = {average[0], average[1], average[2]};
    }
    return true;
}

}  // namespace

void UseWideFaceNormals(bool use) { wideFaceNormals = use; }

// The double-precision path. Products of singles are exact in double as at
// extended precision, so each component is the exact value rounded once to
// 53 bits instead of 64; rounded on to a single, the two agree unless the
// 53-bit value lies on a point halfway between two singles (the 64-bit one
// lands on such a point only where the 53-bit one does). The root agrees
// unless it lies within kRootTieMargin units of such a point, and a
// quotient of two singles rounds to the same single whether rounded to 64
// bits first or not. Faces with a result on or near such a point, or
// outside the normal range of singles, go to the definition.
void FaceNormal(const TVector3& A, const TVector3& B, const TVector3& C, TVector3& normal) {
    const float ux = A[0] - B[0], uy = A[1] - B[1], uz = A[2] - B[2];
    const float vx = B[0] - C[0], vy = B[1] - C[1], vz = B[2] - C[2];
    const double dx = double{uy} * vz - double{uz} * vy;
    const double dy = double{uz} * vx - double{ux} * vz;
    const double dz = double{ux} * vy - double{uy} * vx;
    const float nx = static_cast<float>(dx), ny = static_cast<float>(dy), nz = static_cast<float>(dz);
    const double root = std::sqrt(double{nx} * nx + double{ny} * ny + double{nz} * nz);
    // Summed rather than or-ed: no branch between the four tests.
    if (NeedsExtended(dx, 0) + NeedsExtended(dy, 0) + NeedsExtended(dz, 0) + NeedsExtended(root, kRootTieMargin) != 0) {
        FaceNormalExtended(A, B, C, normal);
        return;
    }
    const float len = root == 0.0 ? 1.0f : static_cast<float>(root);
    normal = {nx / len, ny / len, nz / len};
}

namespace {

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

void TGLMesh1::ComputeVertexNormals() {
    if (Faces.size() <= kMaxSummedFaces && SumVertexNormals(Vertices, Faces)) return;
    // In place, counting in UseCounts: for more faces than a single counts
    // exactly, or where there was no memory for the sums.
    platform::AllocateOrFail([&] { UseCounts.assign(Vertices.size(), 0); });
    for (TMeshVertex& vertex : Vertices) vertex.Normal = {0.0f, 0.0f, 0.0f};
    for (const TMeshFace& face : Faces) {
        // A copy, which the stores below cannot alias: the compiler would
        // otherwise load the face normal again after each of them.
        const TVector3 faceNormal = face.Normal;
        for (const std::uint16_t corner : face.Corners) {
            TVector3& normal = Vertices[corner].Normal;
            normal[0] += faceNormal[0];
            normal[1] += faceNormal[1];
            normal[2] += faceNormal[2];
            ++UseCounts[corner];
        }
    }
    for (std::size_t i = 0; i < Vertices.size(); ++i) {
        // An unused vertex, whose normal is never drawn, divides 0 by 0.
        const auto count = static_cast<float>(UseCounts[i]);
        for (float& component : Vertices[i].Normal) component = count == 0.0f ? kIndefinite : component / count;
        UseCounts[i] = 0;
    }
}

void TGLMesh1::Clear() {
    VertexCount = 0;
    FaceCount = 0;
    Vertices = {};
    Faces = {};
    UseCounts = {};
}
