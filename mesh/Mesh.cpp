#include "mesh/Mesh.h"

#include <cmath>
#include <new>

#include "platform/system.h"

namespace {

using Extended = long double;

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

template <class Allocate>
void AllocateOrFail(Allocate&& allocate) {
    try {
        allocate();
    } catch (const std::bad_alloc&) {
        throw platform::EOutOfMemory();
    }
}

}  // namespace

void FaceNormal(const TVector3& A, const TVector3& B, const TVector3& C, TVector3& normal) {
    const float ux = A[0] - B[0], uy = A[1] - B[1], uz = A[2] - B[2];
    const float vx = B[0] - C[0], vy = B[1] - C[1], vz = B[2] - C[2];
    // Each component at extended precision, rounded once to 32 bits.
    const float nx = static_cast<float>(Extended{uy} * vz - Extended{uz} * vy);
    const float ny = static_cast<float>(Extended{uz} * vx - Extended{ux} * vz);
    const float nz = static_cast<float>(Extended{ux} * vy - Extended{uy} * vx);
    float len = static_cast<float>(std::sqrt(Extended{nx} * nx + Extended{ny} * ny + Extended{nz} * nz));
    if (len == 0.0f) len = 1.0f;
    normal = {static_cast<float>(Extended{nx} / len), static_cast<float>(Extended{ny} / len),
              static_cast<float>(Extended{nz} / len)};
}

void TGLMesh1::LoadFromFile(const std::string& name) {
    platform::TFileSource file(name);
    platform::TTextReader reader(file);
    ReadFromText(reader);
}

void TGLMesh1::ReadFromText(platform::TTextReader& reader) {
    ReadFromText(reader, platform::AvailablePhysicalMemory());
}

void TGLMesh1::ReadFromText(platform::TTextReader& reader, std::uint64_t memoryLimit) {
    Clear();
    VertexCount = reader.ReadInteger();
    reader.ReadLn();
    const std::size_t vertexCount = Entries(VertexCount);
    const std::uint64_t vertexBytes = ReserveBytes(vertexCount, kVertexBytes, 0, memoryLimit);
    AllocateOrFail([&] {
        UseCounts.assign(vertexCount, 0);
        Vertices.assign(vertexCount, TMeshVertex{});
    });
    for (TMeshVertex& vertex : Vertices) {
        vertex.Position[0] = reader.ReadSingle();
        vertex.Position[1] = reader.ReadSingle();
        vertex.Position[2] = reader.ReadSingle();
        reader.ReadLn();
    }

    FaceCount = reader.ReadInteger();
    reader.ReadLn();
    const std::size_t faceCount = Entries(FaceCount);
    ReserveBytes(faceCount, kFaceBytes, vertexBytes, memoryLimit);
    AllocateOrFail([&] { Faces.reserve(faceCount); });
    for (std::size_t i = 0; i < faceCount; ++i) {
        TMeshFace face{};
        for (std::uint16_t& corner : face.Corners)
            corner = static_cast<std::uint16_t>(static_cast<std::uint32_t>(reader.ReadInteger()));
        reader.ReadLn();
        for (const std::uint16_t corner : face.Corners) {
            if (corner >= vertexCount)
                throw platform::EInOutError(platform::ioerr::InvalidInput,
                                            "Vertex index " + std::to_string(corner) + " of face " +
                                                std::to_string(i) + " is out of range");
        }
        Faces.push_back(face);
    }

    ComputeFaceNormals();
    ComputeVertexNormals();
}

void TGLMesh1::ComputeFaceNormals() {
    for (TMeshFace& face : Faces)
        FaceNormal(Vertices[face.Corners[0]].Position, Vertices[face.Corners[1]].Position,
                   Vertices[face.Corners[2]].Position, face.Normal);
}

void TGLMesh1::ComputeVertexNormals() {
    for (std::size_t i = 0; i < Vertices.size(); ++i) {
        Vertices[i].Normal = {0.0f, 0.0f, 0.0f};
        UseCounts[i] = 0;
    }
    for (const TMeshFace& face : Faces) {
        for (const std::uint16_t corner : face.Corners) {
            TVector3& normal = Vertices[corner].Normal;
            normal[0] += face.Normal[0];
            normal[1] += face.Normal[1];
            normal[2] += face.Normal[2];
            ++UseCounts[corner];
        }
    }
    for (std::size_t i = 0; i < Vertices.size(); ++i) {
        // An unused vertex divides by 0; its normal is never drawn.
        const auto count = static_cast<float>(UseCounts[i]);
        for (float& component : Vertices[i].Normal) component /= count;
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
