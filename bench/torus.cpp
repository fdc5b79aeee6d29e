/*
 * Generates a torus grid and writes it in several formats. ForEachVertex and ForEachFace hand
 * positions and index triangles to a callback, and the writers differ in how they encode what they
 * receive. A face names its vertices by their place in ForEachVertex's order, so both loops must
 * keep the same ring-by-ring numbering. A writer opens its file with Create, writes without
 * checking single calls, and ends with Close, where a failed write turns into an exception.
 */
#include "torus.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "mesh/MeshWriter.h"

namespace bench {

namespace {

using Triangle = std::array<std::int64_t, 3>;

// Runs when a File goes out of scope unclosed, as when an exception passes. The result of this
// fclose is dropped, so the writers end with Close to learn of errors.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Create(const std::string& path) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) throw std::runtime_error("cannot write " + path);
    return file;
}

void Close(File file, const std::string& path) {
    // ferror catches writes that failed earlier, fclose those still in the buffer. release() gives
    // the stream up before fclose, so the deleter cannot close it twice; after a ferror the
    // deleter still closes it.
    if (std::ferror(file.get()) || std::fclose(file.release()) != 0)
        throw std::runtime_error("cannot write " + path);
}

using Position = std::array<float, 3>;

// Positions on a grid of six decimals, as exporters commonly write them,
// and as singles: both files then hold the same short text. The torus lies
// within the view of the viewer's fixed camera.
template <class Emit>
void ForEachVertex(TorusSize size, Emit&& emit) {
    constexpr double kMajor = 2.5, kMinor = 1.0;
    // Adding 0.0f turns a negative zero into a plain one: cos(3 pi / 2) comes out near -1.8e-16,
    // rounds to -0 and would otherwise be written as "-0".
    const auto single = [](double v) { return static_cast<float>(std::round(v * 1e6) / 1e6) + 0.0f; };
    for (int i = 0; i < size.rings; ++i) {
        const double u = 2 * std::numbers::pi * i / size.rings;
        for (int j = 0; j < size.segments; ++j) {
            const double v = 2 * std::numbers::pi * j / size.segments;
            const double r = kMajor + kMinor * std::cos(v);
            emit(Position{single(r * std::cos(u)), single(r * std::sin(u)), single(kMinor * std::sin(v))});
        }
    }
}

// Two triangles per grid cell, counter-clockwise seen from outside.
template <class Emit>
void ForEachFace(TorusSize size, Emit&& emit) {
    // Wraps past the last ring and segment to close the surface: with 256 by 256, at(255, 256) is
    // 255 * 256 + 0 = 65,280 and at(256, 0) is 0.
    const auto at = [&](int i, int j) {
        return std::int64_t{i % size.rings} * size.segments + j % size.segments;
    };
    for (int r = 0; r < size.repeats; ++r)
        for (int i = 0; i < size.rings; ++i)
            for (int j = 0; j < size.segments; ++j) {
                emit(Triangle{at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                emit(Triangle{at(i, j), at(i + 1, j + 1), at(i, j + 1)});
            }
}

}  // namespace

std::int64_t VertexCount(TorusSize size) { return std::int64_t{size.rings} * size.segments; }

std::int64_t FaceCount(TorusSize size) { return 2 * VertexCount(size) * size.repeats; }

void WriteMan(const std::string& path, TorusSize size) {
    std::vector<Position> positions;
    ForEachVertex(size, [&](const Position& p) { positions.push_back(p); });
    std::vector<TMeshCorners> faces;
    ForEachFace(size, [&](const Triangle& t) {
        faces.push_back({static_cast<std::uint32_t>(t[0]), static_cast<std::uint32_t>(t[1]),
                         static_cast<std::uint32_t>(t[2])});
    });
    const std::string text = MeshText(positions, faces);
    File file = Create(path);
    std::fwrite(text.data(), 1, text.size(), file.get());
    Close(std::move(file), path);
}

void WriteObj(const std::string& path, TorusSize size) {
    File file = Create(path);
    ForEachVertex(size, [&](const Position& p) {
        // A float in its shortest form takes at most 15 characters, so a line needs at most 50.
        char line[96] = "v";
        char* out = line + 1;
        for (const float coordinate : p) {
            *out++ = ' ';
            out = std::to_chars(out, line + sizeof line, coordinate).ptr;
        }
        *out++ = '\n';
        std::fwrite(line, 1, static_cast<std::size_t>(out - line), file.get());
    });
    ForEachFace(size, [&](const Triangle& t) {
        // OBJ counts vertices from 1, the grid from 0.
        std::fprintf(file.get(), "f %lld %lld %lld\n", static_cast<long long>(t[0] + 1),
                     static_cast<long long>(t[1] + 1), static_cast<long long>(t[2] + 1));
    });
    Close(std::move(file), path);
}

void WriteStl(const std::string& path, TorusSize size) {
    std::vector<Position> positions;
    ForEachVertex(size, [&](const Position& p) { positions.push_back(p); });
    File file = Create(path);
    char header[80] = "torus";
    std::fwrite(header, 1, sizeof header, file.get());
    const auto facets = static_cast<std::uint32_t>(FaceCount(size));
    std::fwrite(&facets, sizeof facets, 1, file.get());
    ForEachFace(size, [&](const Triangle& t) {
        // The normal is left zero, as readers compute their own.
        std::array<float, 12> facet{};
        // The normal takes facet[0] to facet[2] and corner c starts at 3 + 3 * c, so y of the last
        // corner is facet[10].
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) facet[3 + 3 * c + k] = positions[static_cast<std::size_t>(t[c])][k];
        const std::uint16_t attributes = 0;
        // Written apart from the attribute word, since a struct of both would be padded from 50
        // bytes to 52.
        std::fwrite(facet.data(), sizeof(float), facet.size(), file.get());
        std::fwrite(&attributes, sizeof attributes, 1, file.get());
    });
    Close(std::move(file), path);
}

void WritePly(const std::string& path, TorusSize size) {
    File file = Create(path);
    std::fprintf(file.get(),
                 "ply\nformat binary_little_endian 1.0\nelement vertex %lld\nproperty float x\nproperty float y\n"
                 "property float z\nelement face %lld\nproperty list uchar int vertex_indices\nend_header\n",
                 static_cast<long long>(VertexCount(size)), static_cast<long long>(FaceCount(size)));
    ForEachVertex(size, [&](const Position& p) { std::fwrite(p.data(), sizeof(float), 3, file.get()); });
    ForEachFace(size, [&](const Triangle& t) {
        const unsigned char corners = 3;
        // Matches the header's "uchar int" list: one count byte and three 32-bit indices, 13 bytes
        // a face.
        const std::array<std::int32_t, 3> indices{static_cast<std::int32_t>(t[0]), static_cast<std::int32_t>(t[1]),
                                                  static_cast<std::int32_t>(t[2])};
        std::fwrite(&corners, 1, 1, file.get());
        std::fwrite(indices.data(), sizeof(std::int32_t), 3, file.get());
    });
    Close(std::move(file), path);
}

}  // namespace bench
