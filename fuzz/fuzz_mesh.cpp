// Feeds arbitrary text to the mesh loader and checks that whatever it keeps
// can be drawn: no index past the vertices, no counter left behind, no
// array larger than the text can fill.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TextReader.h"
#include "mesh/Mesh.h"

namespace {

// Well under the fuzzer's own malloc limit, so that a huge count is caught
// by the loader's check and not by the fuzzer; room for more than 65536
// vertices, so that every 16-bit index can be a valid one.
constexpr std::uint64_t kMemoryLimit = std::uint64_t{4} << 20;

// Hands out the text in pieces of a fixed size, as a slow file would.
class TChunkedSource final : public platform::TByteSource {
public:
    TChunkedSource(std::string_view text, std::size_t chunk) : inner_(text), size_(text.size()), chunk_(chunk) {}
    std::size_t Read(std::byte* dst, std::size_t n) override { return inner_.Read(dst, std::min(n, chunk_)); }
    std::uint64_t Size() const override { return size_; }

private:
    platform::TMemorySource inner_;
    std::size_t size_;
    std::size_t chunk_;
};

void Check(bool condition) {
    if (!condition) std::abort();
}

// What drawing relies on, even after a load that failed part-way.
void CheckCornersBelowVertexCount(const TGLMesh1& mesh) {
    for (const TMeshFace& face : mesh.Faces)
        for (const std::uint16_t corner : face.Corners)
            Check(corner < mesh.VertexCount && corner < mesh.Vertices.size());
}

// What a load keeps: no more records than the counts and 16-bit corners
// allow, and arrays that follow the text's size, not what it claims.
void CheckLoaded(const TGLMesh1& mesh, std::size_t textSize) {
    Check(mesh.Faces.size() <= static_cast<std::size_t>(std::max(mesh.FaceCount, 0)));
    Check(mesh.Vertices.size() <= std::min<std::size_t>(std::max(mesh.VertexCount, 0), 65536));
    const std::size_t bytes = mesh.Vertices.capacity() * sizeof(TMeshVertex) +
                              mesh.Faces.capacity() * sizeof(TMeshFace) +
                              mesh.UseCounts.capacity() * sizeof(mesh.UseCounts[0]);
    Check(bytes <= 6 * textSize + 256);
    Check(std::all_of(mesh.UseCounts.begin(), mesh.UseCounts.end(), [](auto count) { return count == 0; }));
    CheckCornersBelowVertexCount(mesh);
}

struct TArrangement {
    std::string text;
    std::size_t chunk = SIZE_MAX;
    std::uint64_t memoryLimit = kMemoryLimit;
};

// The first byte picks how the rest reaches the reader: as it is, in small
// pieces, behind a run of blanks long enough to put its numbers across the
// reader's block boundaries, or without a memory limit, where nothing but
// what the text holds may cost memory and time.
TArrangement Arrange(const std::uint8_t* data, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    if (size < 3 || data[0] < 1 || data[0] > 3) return {std::string(text, size)};
    TArrangement arranged{std::string(text + 3, size - 3)};
    if (data[0] == 1) arranged.chunk = data[1] % 16 + 1;
    if (data[0] == 2) arranged.text.insert(0, (std::size_t{data[1]} << 8 | data[2]) * 16, ' ');
    if (data[0] == 3) arranged.memoryLimit = UINT64_MAX;
    return arranged;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const TArrangement arranged = Arrange(data, size);
    TChunkedSource source(arranged.text, arranged.chunk);
    TTextReader reader(source);
    TGLMesh1 mesh;
    try {
        mesh.ReadFromText(reader, arranged.memoryLimit);
    } catch (const platform::Exception&) {
        CheckCornersBelowVertexCount(mesh);
        return 0;
    }
    CheckLoaded(mesh, arranged.text.size());
    return 0;
}
