/*
 * Parses a mesh's text into a TGLMesh1 in two stages: ReadWholeFile brings all the bytes into one
 * buffer, then a Cursor steps through them. ReferenceLoad drives the cursor in the file's order: a
 * vertex count, that many position lines, a face count, that many corner lines. Text owns the
 * buffer and the cursor only points into it, so the Text must outlive the cursor.
 */
#include "reference_reader.h"

#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {

namespace {

struct Text {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

Text ReadWholeFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    struct stat info {};
    Text text;
    if (::fstat(fd, &info) == 0) {
        text.size = static_cast<std::size_t>(info.st_size);
        // A plain new leaves the bytes unset; make_unique would zero them first, only for the read
        // to overwrite them.
        text.data.reset(new char[text.size]);
    }
    std::size_t done = 0;
    while (done < text.size) {
        // A read may deliver less than was asked for, so the loop carries on from done.
        const ssize_t got = ::read(fd, text.data.get() + done, text.size - done);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (done != text.size) throw std::runtime_error("cannot read " + path);
    return text;
}

class Cursor {
public:
    explicit Cursor(const Text& text) : p_(text.data.get()), end_(p_ + text.size) {}

    template <class Number>
    Number Next() {
        while (p_ < end_ && static_cast<unsigned char>(*p_) <= 32) ++p_;
        Number value{};
        // from_chars skips no white space itself, hence the loop above; at the end of the text it
        // gets an empty range, which counts as malformed.
        const auto result = std::from_chars(p_, end_, value);
        if (result.ec != std::errc{}) throw std::runtime_error("malformed number");
        p_ = result.ptr;
        return value;
    }

    void NextLine() {
        // Drops whatever follows the numbers taken from a line; a last line without a line feed
        // moves the cursor to the end.
        const void* lineFeed = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
        p_ = lineFeed ? static_cast<const char*>(lineFeed) + 1 : end_;
    }

private:
    const char* p_;
    const char* end_;
};

}  // namespace

void ReferenceLoad(const std::string& path, TGLMesh1& mesh) {
    const Text text = ReadWholeFile(path);
    Cursor cursor(text);
    mesh.Clear();
    mesh.VertexCount = cursor.Next<std::int32_t>();
    cursor.NextLine();
    // A negative count gives an empty array, not a huge unsigned size.
    mesh.Vertices.resize(static_cast<std::size_t>(std::max(mesh.VertexCount, 0)));
    for (TMeshVertex& vertex : mesh.Vertices) {
        for (float& coordinate : vertex.Position) coordinate = cursor.Next<float>();
        cursor.NextLine();
    }
    mesh.FaceCount = cursor.Next<std::int32_t>();
    cursor.NextLine();
    mesh.Faces.resize(static_cast<std::size_t>(std::max(mesh.FaceCount, 0)));
    for (TMeshFace& face : mesh.Faces) {
        for (std::uint16_t& corner : face.Corners) corner = static_cast<std::uint16_t>(cursor.Next<std::int32_t>());
        cursor.NextLine();
    }
}

}  // namespace bench
