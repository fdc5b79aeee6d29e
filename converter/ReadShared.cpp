// What our readers share: the file's bytes, the numbers, the caps and the
// cutting of faces into triangles.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "OwnReaders.h"

namespace convert {

namespace {

// Closes the descriptor however the reading ends.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : fd_(fd) {}
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    ~TDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), text.end() - static_cast<std::ptrdiff_t>(ending.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

template <typename T>
std::optional<T> ParseReal(std::string_view text) {
    // assimp takes a leading plus, which from_chars does not.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // Out of range (beyond the largest or below the smallest float) is
    // an error of from_chars; infinities and NaN are refused here.
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

TPosition Minus(const TPosition& a, const TPosition& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

float Dot(const TPosition& a, const TPosition& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// In single precision and in the order assimp's vectors compute it, so that
// a quad is cut where assimp cuts it even when its corner is all but flat.
TPosition Normalized(const TPosition& v) {
    const float length = std::sqrt(Dot(v, v));
    if (length == 0) return v;
    const float inverse = 1.0f / length;
    return {v[0] * inverse, v[1] * inverse, v[2] * inverse};
}

// The corner of a quad where it is concave, at most one; 0 where none is.
int ConcaveCorner(const std::array<TPosition, 4>& p) {
    constexpr float kPi = 3.1415926538f;  // assimp's own value
    for (int i = 0; i < 4; ++i) {
        const TPosition left = Normalized(Minus(p[(i + 3) % 4], p[i]));
        const TPosition diagonal = Normalized(Minus(p[(i + 2) % 4], p[i]));
        const TPosition right = Normalized(Minus(p[(i + 1) % 4], p[i]));
        const float angle = std::acos(Dot(left, diagonal)) + std::acos(Dot(right, diagonal));
        if (angle > kPi) return i;
    }
    return 0;
}

}  // namespace

TOwnReader OwnReaderFor(std::string_view path) {
    if (EndsWithNoCase(path, ".stl")) return ReadStl;
    if (EndsWithNoCase(path, ".ply")) return ReadPly;
    if (EndsWithNoCase(path, ".obj")) return ReadObj;
    return nullptr;
}

std::optional<TImport> ReadOwnFormat(const std::string& path, const TProgress& progress) {
    const TOwnReader reader = OwnReaderFor(path);
    if (!reader) return std::nullopt;
    if (progress) progress("reading", -1);
    const std::string bytes = ReadRegularFile(path);
    try {
        TOwnReading reading = reader(bytes, AvailableProcessors());
        if (!reading.Mesh || reading.Mesh->Triangles.empty()) return std::nullopt;
        return TImport{std::move(*reading.Mesh), std::nullopt};
    } catch (const ETooLargeModel& error) {
        throw EConvertError(path, error.what());
    }
}

std::string ReadRegularFile(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer.
    const TDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.Get() < 0) throw EConvertError(path, std::strerror(errno));
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) throw EConvertError(path, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw EConvertError(path, "is not a regular file");
    // At most the size it had when opened, should it grow meanwhile.
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw EConvertError(path, std::strerror(errno));
        if (got == 0) break;  // it shrank
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

ETooLargeModel::ETooLargeModel()
    : std::runtime_error("the model has more than " + std::to_string(kMaxImportedTriangles) +
                         " triangles or vertices once its instances are placed") {}

void CheckCaps(std::size_t vertices, std::size_t triangles) {
    if (vertices > kMaxImportedVertices || triangles > kMaxImportedTriangles) throw ETooLargeModel();
}

std::optional<float> ParseFloat(std::string_view text) { return ParseReal<float>(text); }

std::optional<double> ParseDouble(std::string_view text) { return ParseReal<double>(text); }

bool TFaceSplitter::Add(std::span<const std::uint32_t> corners, std::vector<TTriangle>& out) {
    if (corners.size() > 4) return false;
    if (corners.size() < 3) return true;
    if (corners.size() == 3) {
        TTriangle triangle{corners[0], corners[1], corners[2]};
        if (markPolygons_ && triangle[0] == lastFirst_) triangle = {triangle[2], triangle[0], triangle[1]};
        lastFirst_ = triangle[0];
        out.push_back(triangle);
        return true;
    }
    const std::array<TPosition, 4> p{positions_[corners[0]], positions_[corners[1]], positions_[corners[2]],
                                     positions_[corners[3]]};
    const int s = ConcaveCorner(p);
    const auto at = [&](int k) { return corners[(s + k) % 4]; };
    TTriangle first{at(0), at(1), at(2)}, second{at(0), at(2), at(3)};
    if (markPolygons_ && first[0] == lastFirst_) {
        // Fanned from the opposite corner instead, which cuts the same
        // diagonal.
        first = {first[2], first[0], first[1]};
        second = {second[1], second[2], second[0]};
    }
    lastFirst_ = first[0];
    out.push_back(first);
    out.push_back(second);
    return true;
}

std::vector<std::string_view> SplitAtLines(std::string_view text, std::size_t pieces) {
    std::vector<std::string_view> parts;
    pieces = std::max<std::size_t>(pieces, 1);
    std::size_t begin = 0;
    for (std::size_t k = 1; k <= pieces && begin < text.size(); ++k) {
        std::size_t end = k == pieces ? text.size() : std::max(begin, text.size() / pieces * k);
        if (end < text.size()) {
            end = text.find('\n', end);
            end = end == std::string_view::npos ? text.size() : end + 1;
        }
        parts.push_back(text.substr(begin, end - begin));
        begin = end;
    }
    return parts;
}

}  // namespace convert
