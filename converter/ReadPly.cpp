// PLY, ASCII or binary of either byte order: the vertices' x, y and z and
// the faces' lists of vertex indices; every other element and property is
// read past. The vertices are shared, as in assimp's mesh of the file.
#include <atomic>
#include <bit>
#include <charconv>
#include <cstring>

#include "OwnReaders.h"
#include "Workers.h"

namespace convert {

namespace {

enum class TType { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64 };

std::optional<TType> TypeNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, TType> kNames[] = {
        {"char", TType::Int8},     {"int8", TType::Int8},       {"uchar", TType::UInt8},   {"uint8", TType::UInt8},
        {"short", TType::Int16},   {"int16", TType::Int16},     {"ushort", TType::UInt16}, {"uint16", TType::UInt16},
        {"int", TType::Int32},     {"int32", TType::Int32},     {"uint", TType::UInt32},   {"uint32", TType::UInt32},
        {"float", TType::Float32}, {"float32", TType::Float32}, {"double", TType::Float64},
        {"float64", TType::Float64}, {"double64", TType::Float64}};
    for (const auto& [text, type] : kNames)
        if (text == name) return type;
    return std::nullopt;
}

std::size_t SizeOf(TType type) {
    switch (type) {
        case TType::Int8:
        case TType::UInt8: return 1;
        case TType::Int16:
        case TType::UInt16: return 2;
        case TType::Int32:
        case TType::UInt32:
        case TType::Float32: return 4;
        case TType::Float64: return 8;
    }
    return 0;
}

bool IsIntegral(TType type) { return type != TType::Float32 && type != TType::Float64; }

struct TProperty {
    std::string Name;
    TType Type = TType::Float32;
    bool IsList = false;
    TType CountType = TType::UInt8;
};

struct TElement {
    std::string Name;
    std::uint64_t Count = 0;
    std::vector<TProperty> Properties;
};

enum class TFormat { Ascii, LittleEndian, BigEndian };

struct THeader {
    TFormat Format = TFormat::Ascii;
    std::vector<TElement> Elements;
    std::size_t DataBegin = 0;
};

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        if (at == line.size()) return words;
        const std::size_t begin = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        words.push_back(line.substr(begin, at - begin));
    }
}

// The header's lines up to end_header; nothing for one not of the format
// as written here.
std::optional<THeader> ParseHeader(std::string_view text) {
    THeader header;
    std::size_t at = 0;
    bool formatSeen = false;
    for (int line = 0;; ++line) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view content = text.substr(at, end - at);
        at = end + 1;
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        const std::vector<std::string_view> words = Words(content);
        if (line == 0) {
            if (content != "ply") return std::nullopt;
            continue;
        }
        if (words.empty()) return std::nullopt;
        if (words[0] == "comment" || words[0] == "obj_info") continue;
        if (line == 1) {
            if (words.size() != 3 || words[0] != "format" || words[2] != "1.0") return std::nullopt;
            if (words[1] == "ascii") header.Format = TFormat::Ascii;
            else if (words[1] == "binary_little_endian") header.Format = TFormat::LittleEndian;
            else if (words[1] == "binary_big_endian") header.Format = TFormat::BigEndian;
            else return std::nullopt;
            formatSeen = true;
        } else if (words[0] == "element" && words.size() == 3) {
            TElement element{std::string(words[1]), 0, {}};
            const char* const countEnd = words[2].data() + words[2].size();
            const auto [end2, error] = std::from_chars(words[2].data(), countEnd, element.Count);
            if (error != std::errc{} || end2 != countEnd) return std::nullopt;
            header.Elements.push_back(std::move(element));
        } else if (words[0] == "property" && !header.Elements.empty()) {
            TProperty property;
            if (words.size() == 3 && TypeNamed(words[1])) {
                property = {std::string(words[2]), *TypeNamed(words[1])};
            } else if (words.size() == 5 && words[1] == "list" && TypeNamed(words[2]) && TypeNamed(words[3]) &&
                       IsIntegral(*TypeNamed(words[2]))) {
                property = {std::string(words[4]), *TypeNamed(words[3]), true, *TypeNamed(words[2])};
            } else {
                return std::nullopt;
            }
            header.Elements.back().Properties.push_back(std::move(property));
        } else if (words[0] == "end_header" && words.size() == 1 && formatSeen) {
            header.DataBegin = at;
            return header;
        } else if (words[0] == "element" || words[0] == "property" || words[0] == "end_header") {
            return std::nullopt;
        }
        // Any other line is a comment without its keyword, as some
        // exporters write, which assimp reads past too.
    }
}

// Where the positions and the faces are within their elements.
struct TLayout {
    std::size_t Vertex = SIZE_MAX, Face = SIZE_MAX;  // elements
    std::array<std::size_t, 3> Coordinate{SIZE_MAX, SIZE_MAX, SIZE_MAX};
    std::size_t Corners = SIZE_MAX;  // the face's property
};

// Why the elements are not what this reader reads; nothing when they are.
std::optional<std::string> FindLayout(const THeader& header, TLayout& layout) {
    for (std::size_t e = 0; e < header.Elements.size(); ++e) {
        const TElement& element = header.Elements[e];
        if (element.Name == "vertex") {
            if (layout.Vertex != SIZE_MAX) return "two vertex elements";
            layout.Vertex = e;
            for (std::size_t p = 0; p < element.Properties.size(); ++p) {
                const TProperty& property = element.Properties[p];
                static constexpr std::string_view kAxes[] = {"x", "y", "z"};
                for (std::size_t k = 0; k < 3; ++k)
                    if (!property.IsList && property.Name == kAxes[k]) {
                        if (layout.Coordinate[k] != SIZE_MAX) return "a coordinate given twice";
                        layout.Coordinate[k] = p;
                    }
            }
        } else if (element.Name == "face") {
            if (layout.Face != SIZE_MAX || layout.Vertex == SIZE_MAX) return "faces before vertices, or twice";
            layout.Face = e;
            for (std::size_t p = 0; p < element.Properties.size(); ++p) {
                const TProperty& property = element.Properties[p];
                if (property.Name != "vertex_indices" && property.Name != "vertex_index") continue;
                if (!property.IsList || !IsIntegral(property.Type) || layout.Corners != SIZE_MAX)
                    return "vertex indices not one list of integers";
                layout.Corners = p;
            }
            if (layout.Corners == SIZE_MAX) return "faces without vertex indices";
        } else if (element.Name == "tristrips" || element.Name == "range_grid") {
            if (element.Count > 0) return "triangle strips or range grids";
        }
    }
    if (layout.Vertex == SIZE_MAX || layout.Face == SIZE_MAX) return "no faces";
    for (const std::size_t p : layout.Coordinate)
        if (p == SIZE_MAX) return "vertices without x, y and z";
    return std::nullopt;
}

// Values one after the other, in the file's own encoding.
class TValues {
public:
    TValues(std::string_view data, TFormat format) : data_(data), format_(format) {}

    // The next value as a double (every type's values are exact in one),
    // or as the float nearest the text for an ASCII float; false past the
    // end or for text that is not a number of the type.
    bool Next(TType type, double& value) {
        if (format_ == TFormat::Ascii) return NextWord(type, value);
        const std::size_t size = SizeOf(type);
        if (data_.size() - at_ < size) return false;
        value = Decode(type, data_.data() + at_);
        at_ += size;
        return true;
    }

    // Values left at the least, to weigh a count against.
    std::size_t Left() const { return format_ == TFormat::Ascii ? (data_.size() - at_ + 1) / 2 : data_.size() - at_; }

    // The next bytes of a binary file, that many of them, to be decoded
    // with Decode and passed with Skip; nothing where fewer are left.
    std::optional<std::string_view> Ahead(std::size_t bytes) const {
        if (format_ == TFormat::Ascii || data_.size() - at_ < bytes) return std::nullopt;
        return data_.substr(at_, bytes);
    }

    // Passes bytes that Ahead gave.
    void Skip(std::size_t bytes) { at_ += bytes; }

    // A binary value at that place, as Next gives it.
    double Decode(TType type, const char* at) const {
        const std::uint64_t bits = Bits(at, SizeOf(type));
        switch (type) {
            case TType::Int8: return static_cast<std::int8_t>(bits);
            case TType::UInt8: return static_cast<std::uint8_t>(bits);
            case TType::Int16: return static_cast<std::int16_t>(bits);
            case TType::UInt16: return static_cast<std::uint16_t>(bits);
            case TType::Int32: return static_cast<std::int32_t>(bits);
            case TType::UInt32: return static_cast<std::uint32_t>(bits);
            case TType::Float32: return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
            case TType::Float64: return std::bit_cast<double>(bits);
        }
        return 0;
    }

private:
    // A value's bytes as an unsigned number, in the file's byte order: one
    // load, turned where the machine's order is the other.
    std::uint64_t Bits(const char* at, std::size_t size) const {
        const bool turned = (format_ == TFormat::LittleEndian) != (std::endian::native == std::endian::little);
        switch (size) {
            case 1: return static_cast<unsigned char>(*at);
            case 2: {
                std::uint16_t bits;
                std::memcpy(&bits, at, sizeof bits);
                return turned ? __builtin_bswap16(bits) : bits;
            }
            case 4: {
                std::uint32_t bits;
                std::memcpy(&bits, at, sizeof bits);
                return turned ? __builtin_bswap32(bits) : bits;
            }
            default: {
                std::uint64_t bits;
                std::memcpy(&bits, at, sizeof bits);
                return turned ? __builtin_bswap64(bits) : bits;
            }
        }
    }

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

    bool NextWord(TType type, double& value) {
        while (at_ < data_.size() && IsSpace(data_[at_])) ++at_;
        const std::size_t begin = at_;
        while (at_ < data_.size() && !IsSpace(data_[at_])) ++at_;
        const std::string_view word = data_.substr(begin, at_ - begin);
        if (word.empty()) return false;
        if (type == TType::Float32) {
            const std::optional<float> number = ParseFloat(word);
            value = number.value_or(0);
            return number.has_value();
        }
        if (type == TType::Float64) {
            const std::optional<double> number = ParseDouble(word);
            value = number.value_or(0);
            return number.has_value();
        }
        std::int64_t integer = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), integer);
        value = static_cast<double>(integer);
        return error == std::errc{} && end == word.data() + word.size() && InRange(type, integer);
    }

    static bool InRange(TType type, std::int64_t value) {
        switch (type) {
            case TType::Int8: return value >= INT8_MIN && value <= INT8_MAX;
            case TType::UInt8: return value >= 0 && value <= UINT8_MAX;
            case TType::Int16: return value >= INT16_MIN && value <= INT16_MAX;
            case TType::UInt16: return value >= 0 && value <= UINT16_MAX;
            case TType::Int32: return value >= INT32_MIN && value <= INT32_MAX;
            case TType::UInt32: return value >= 0 && value <= UINT32_MAX;
            default: return true;
        }
    }

    std::string_view data_;
    TFormat format_;
    std::size_t at_ = 0;
};

struct TFaces {
    std::vector<std::uint32_t> Corners;
    std::vector<std::uint32_t> Sizes;
    bool HasPolygons = false;
};

// Most binary files give every vertex the same bytes and every face its
// list of three corners alone: such records are read side by side, in
// runs of this many. They give what reading them value by value would.
constexpr std::size_t kRecordsPerRun = 1 << 16;

template <typename TWork>
void ForEachRecord(std::uint64_t count, std::size_t workers, const TWork& work) {
    const std::size_t runs = static_cast<std::size_t>((count + kRecordsPerRun - 1) / kRecordsPerRun);
    ForEachIndex(runs, workers, [&](std::size_t run) {
        const std::size_t end = std::min<std::size_t>(count, (run + 1) * kRecordsPerRun);
        for (std::size_t i = run * kRecordsPerRun; i < end; ++i)
            if (!work(i)) return;
    });
}

// The vertices' positions, where no property of theirs is a list and the
// file holds them all; false, and nothing read, where not.
bool ReadFixedVertices(TValues& values, const TElement& element, const TLayout& layout, TTriangleMesh& mesh,
                       std::size_t workers) {
    std::size_t record = 0;
    std::array<std::size_t, 3> offset{};
    for (std::size_t p = 0; p < element.Properties.size(); ++p) {
        if (element.Properties[p].IsList) return false;
        for (std::size_t k = 0; k < 3; ++k)
            if (layout.Coordinate[k] == p) offset[k] = record;
        record += SizeOf(element.Properties[p].Type);
    }
    if (element.Count > values.Left() / record) return false;
    const std::optional<std::string_view> bytes = values.Ahead(element.Count * record);
    if (!bytes) return false;
    CheckCaps(element.Count, 0);
    mesh.Positions.resize(element.Count);
    ForEachRecord(element.Count, workers, [&](std::size_t i) {
        for (std::size_t k = 0; k < 3; ++k)
            mesh.Positions[i][k] = static_cast<float>(
                values.Decode(element.Properties[layout.Coordinate[k]].Type, bytes->data() + i * record + offset[k]));
        return true;
    });
    values.Skip(bytes->size());
    return true;
}

// The faces as they are, where each is a list of three corners and nothing
// else, and names vertices the file has; false, and nothing read, where
// one is not so: those faces are read value by value, which says why.
bool ReadFixedTriangles(TValues& values, const TElement& element, TTriangleMesh& mesh, std::size_t workers) {
    if (element.Properties.size() != 1 || element.Count > kMaxImportedTriangles) return false;
    const TProperty& list = element.Properties[0];
    const std::size_t countSize = SizeOf(list.CountType), indexSize = SizeOf(list.Type);
    const std::size_t record = countSize + 3 * indexSize;
    if (element.Count > values.Left() / record) return false;
    const std::optional<std::string_view> bytes = values.Ahead(element.Count * record);
    if (!bytes) return false;
    TTriangles triangles(element.Count);
    const auto vertices = static_cast<double>(mesh.Positions.size());
    std::atomic<bool> fit = true;
    ForEachRecord(element.Count, workers, [&](std::size_t i) {
        const char* const at = bytes->data() + i * record;
        bool fits = values.Decode(list.CountType, at) == 3;
        for (std::size_t c = 0; c < 3 && fits; ++c) {
            const double index = values.Decode(list.Type, at + countSize + c * indexSize);
            fits = index >= 0 && index < vertices;
            triangles[i][c] = static_cast<std::uint32_t>(fits ? index : 0);
        }
        if (!fits) fit.store(false, std::memory_order_relaxed);
        return fits && fit.load(std::memory_order_relaxed);
    });
    if (!fit) return false;
    CheckCaps(mesh.Positions.size(), triangles.size());
    mesh.Triangles = std::move(triangles);
    values.Skip(bytes->size());
    return true;
}

// Reads one element's instances, keeping the positions or the faces.
std::optional<std::string> ReadElement(TValues& values, const TElement& element, const TLayout& layout, bool isVertex,
                                       bool isFace, TTriangleMesh& mesh, TFaces& faces, std::size_t workers) {
    const std::size_t minimum = std::max<std::size_t>(element.Properties.size(), 1);
    if (element.Count > values.Left() / minimum) return "more records than the file holds";
    if ((isVertex && ReadFixedVertices(values, element, layout, mesh, workers)) ||
        (isFace && ReadFixedTriangles(values, element, mesh, workers)))
        return std::nullopt;
    if (isVertex) {
        CheckCaps(element.Count, 0);
        mesh.Positions.reserve(element.Count);
    }
    // Growing by doubling would copy the lists several times over; the
    // count is bounded by the bytes left, checked above.
    if (isFace) {
        faces.Sizes.reserve(element.Count);
        faces.Corners.reserve(3 * element.Count);
    }
    for (std::uint64_t i = 0; i < element.Count; ++i) {
        TPosition position{};
        for (std::size_t p = 0; p < element.Properties.size(); ++p) {
            const TProperty& property = element.Properties[p];
            double value = 0;
            if (!property.IsList) {
                if (!values.Next(property.Type, value)) return "a record cut short or not a number";
                if (isVertex)
                    for (std::size_t k = 0; k < 3; ++k)
                        if (layout.Coordinate[k] == p) position[k] = static_cast<float>(value);
                continue;
            }
            double count = 0;
            if (!values.Next(property.CountType, count) || count < 0 || count > values.Left())
                return "a list cut short";
            const bool corners = isFace && p == layout.Corners;
            for (std::uint64_t c = 0; c < static_cast<std::uint64_t>(count); ++c) {
                if (!values.Next(property.Type, value)) return "a list cut short";
                if (corners) {
                    if (value < 0 || value >= static_cast<double>(mesh.Positions.size()))
                        return "a face naming a vertex the file does not have";
                    faces.Corners.push_back(static_cast<std::uint32_t>(value));
                }
            }
            if (corners) {
                faces.Sizes.push_back(static_cast<std::uint32_t>(count));
                faces.HasPolygons = faces.HasPolygons || count > 3;
                if (count > kMaxPolygonCorners) return "a face of too many corners";
            }
        }
        if (isVertex) mesh.Positions.push_back(position);
    }
    return std::nullopt;
}

}  // namespace

TOwnReading ReadPly(TBytes file, std::size_t workers) {
    const std::string_view text(file.data(), file.size());
    const std::optional<THeader> header = ParseHeader(text);
    if (!header) return TOwnReading::Refuse("a header not of the format");
    TLayout layout;
    if (const std::optional<std::string> why = FindLayout(*header, layout)) return TOwnReading::Refuse(*why);

    TTriangleMesh mesh;
    TFaces faces;
    TValues values(text.substr(header->DataBegin), header->Format);
    for (std::size_t e = 0; e < header->Elements.size(); ++e)
        if (const std::optional<std::string> why = ReadElement(values, header->Elements[e], layout, e == layout.Vertex,
                                                               e == layout.Face, mesh, faces, workers))
            return TOwnReading::Refuse(*why);

    static_assert(sizeof(TTriangle) == 3 * sizeof(std::uint32_t));
    // Faces of three corners each stay as they are, none turned, as the
    // splitter would leave them.
    if (!faces.HasPolygons && !faces.Sizes.empty() && faces.Corners.size() == 3 * faces.Sizes.size()) {
        CheckCaps(mesh.Positions.size(), faces.Sizes.size());
        mesh.Triangles.resize(faces.Sizes.size());
        std::memcpy(mesh.Triangles.data(), faces.Corners.data(), faces.Corners.size() * sizeof faces.Corners[0]);
        return {std::move(mesh), {}, {}, {}};
    }
    TFaceSplitter splitter(mesh.Positions, faces.HasPolygons);
    mesh.Triangles.reserve(faces.Sizes.size());
    std::size_t at = 0;
    for (const std::uint32_t size : faces.Sizes) {
        if (!splitter.Add(std::span(faces.Corners).subspan(at, size), mesh.Triangles))
            return TOwnReading::Refuse("a polygon too costly to cut into triangles");
        at += size;
        CheckCaps(mesh.Positions.size(), mesh.Triangles.size());
    }
    return {std::move(mesh), {}, {}, {}};
}

}  // namespace convert
