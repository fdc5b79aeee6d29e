// STL: binary, or ASCII of one or more solids. As assimp does, each facet
// brings three vertices of its own, which the weld joins.
#include <bit>
#include <cstring>

#include "OwnReaders.h"
#include "Workers.h"

namespace convert {

namespace {

// Eighty bytes of text and a 32-bit count of facets make the header; a facet is twelve floats of 4
// bytes, 48 in all, and 2 bytes more that are not read here.
constexpr std::size_t kHeader = 84, kFacet = 50;

// assimp's test, first: a binary file is exactly as long as its count of
// facets says, whatever its header holds ("solid" included).
bool IsBinary(TBytes file) {
    // The size is tested first, since the count is read at offset 80. The sum is made in 64 bits,
    // so a huge count cannot wrap round to the file's size: 2 facets need exactly 84 + 100 = 184
    // bytes.
    return file.size() >= kHeader && kHeader + kFacet * std::uint64_t{LittleEndian32(file.data() + 80)} == file.size();
}

TOwnReading ReadBinary(TBytes file, std::size_t workers) {
    const std::size_t facets = LittleEndian32(file.data() + 80);
    if (facets == 0) return TOwnReading::Refuse("a binary file without facets");
    // Before the resizes, so that a count over the caps throws ETooLargeModel with nothing
    // allocated for it.
    CheckCaps(3 * facets, facets);
    TTriangleMesh mesh;
    mesh.Positions.resize(3 * facets);
    mesh.Triangles.resize(facets);
    constexpr std::size_t kFacetsPerPart = 1 << 16;
    // Rounded up, so the last part may be short: 65537 facets make two parts, the second of one
    // facet. Each part writes just its own facets' places in vectors already at full size, so the
    // parts need no lock.
    const std::size_t parts = (facets + kFacetsPerPart - 1) / kFacetsPerPart;
    ForEachIndex(parts, workers, [&](std::size_t part) {
        const std::size_t end = std::min(facets, (part + 1) * kFacetsPerPart);
        for (std::size_t f = part * kFacetsPerPart; f < end; ++f) {
            // The normal's 12 bytes first, then the corners.
            const char* at = file.data() + kHeader + kFacet * f + 12;
            // Corner c starts 12 * c bytes in and its coordinate k another 4 * k, so the last
            // float is read at 24 + 8 = 32.
            for (std::size_t c = 0; c < 3; ++c)
                for (std::size_t k = 0; k < 3; ++k)
                    mesh.Positions[3 * f + c][k] = std::bit_cast<float>(LittleEndian32(at + 12 * c + 4 * k));
            const auto first = static_cast<std::uint32_t>(3 * f);
            mesh.Triangles[f] = {first, first + 1, first + 2};
        }
    });
    return {std::move(mesh), {}, {}, {}};
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return IsBlank(c) || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The words of an ASCII file, one after the other.
class TWords {
public:
    explicit TWords(std::string_view text) : text_(text) {}
    std::string_view Rest() const { return text_.substr(at_); }
    bool AtEnd() {
        while (at_ < text_.size() && IsSpace(text_[at_])) ++at_;
        return at_ == text_.size();
    }
    // Empty at the end of the text, which is no keyword and no number, so a facet cut short is
    // refused.
    std::string_view Next() {
        AtEnd();
        const std::size_t begin = at_;
        while (at_ < text_.size() && !IsSpace(text_[at_])) ++at_;
        return text_.substr(begin, at_ - begin);
    }
    void SkipLine() {
        while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
    }
    bool Numbers(TPosition& out) {
        for (float& coordinate : out) {
            const std::optional<float> value = ParseFloat(Next());
            if (!value) return false;
            coordinate = *value;
        }
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// assimp's test for where an ASCII solid begins: after blanks, "solid",
// and no byte beyond ASCII in what follows for 500 bytes.
bool StartsSolid(std::string_view rest) {
    if (IsBinary(rest)) return false;
    std::size_t at = 0;
    while (at < rest.size() && IsBlank(rest[at])) ++at;
    rest.remove_prefix(at);
    constexpr std::size_t kChecked = 500;
    if (rest.size() <= 5 || rest.substr(0, 5) != "solid") return false;
    // A rest of under 500 bytes, its leading blanks counted, passes without the look at its bytes,
    // so a short file may have a name beyond ASCII.
    if (rest.size() + at < kChecked) return true;
    return std::none_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(std::min(kChecked, rest.size())),
                        [](char c) { return static_cast<unsigned char>(c) > 127; });
}

TOwnReading ReadAscii(std::string_view text) {
    TTriangleMesh mesh;
    TWords words(text);
    while (StartsSolid(words.Rest())) {
        words.Next();
        words.SkipLine();  // the name
        // The vertices the open facet has so far; 3 also means that none is open, hence the start.
        // A facet sets it to 0, so a fourth vertex, or a new facet after only two, is refused.
        int corners = 3;
        while (!words.AtEnd()) {
            const std::string_view word = words.Next();
            TPosition position;
            if (word == "facet") {
                if (corners != 3) return TOwnReading::Refuse("a facet without three vertices");
                if (words.Next() != "normal" || !words.Numbers(position))
                    return TOwnReading::Refuse("a facet without its normal");
                corners = 0;
            } else if (word == "vertex") {
                if (corners == 3 || !words.Numbers(position)) return TOwnReading::Refuse("a vertex out of place");
                mesh.Positions.push_back(position);
                if (++corners == 3) {
                    CheckCaps(mesh.Positions.size(), mesh.Triangles.size() + 1);
                    const auto first = static_cast<std::uint32_t>(mesh.Positions.size() - 3);
                    mesh.Triangles.push_back({first, first + 1, first + 2});
                }
            } else if (word == "endsolid") {
                words.SkipLine();
                break;
            } else if (word != "outer" && word != "loop" && word != "endloop" && word != "endfacet") {
                return TOwnReading::Refuse("a word not of the format");
            }
        }
        if (corners != 3) return TOwnReading::Refuse("a facet without three vertices");
        // StartsSolid passes over blanks but not line breaks, so the position must be on the next
        // word before the loop tests it.
        words.AtEnd();
    }
    // As assimp, what follows the last solid is not read.
    return {std::move(mesh), {}, {}, {}};
}

}  // namespace

// Instead of a mesh, gives the place of the first corner, the count and the 50-byte step from
// facet to facet. It points into file, whose bytes must outlive it.
std::optional<TPackedCorners> BinaryStlFacets(TBytes file) {
    if (!IsBinary(file) || LittleEndian32(file.data() + 80) == 0) return std::nullopt;
    const std::size_t facets = LittleEndian32(file.data() + 80);
    CheckCaps(3 * facets, facets);
    // Past each facet's normal.
    return TPackedCorners{file.data() + kHeader + 12, facets, kFacet};
}

TOwnReading ReadStl(TBytes file, std::size_t workers) {
    if (IsBinary(file)) return ReadBinary(file, workers);
    const std::string_view text(file.data(), file.size());
    if (!StartsSolid(text)) return TOwnReading::Refuse("neither binary nor ASCII");
    return ReadAscii(text);
}

}  // namespace convert
