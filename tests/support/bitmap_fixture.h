// Bitmap files made in the test, byte by byte.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::byte>;

inline void Put(Bytes& file, std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) file[at + i] = static_cast<std::byte>(value >> (8 * i) & 0xFF);
}

// The two headers, then the pixel area as given.
inline Bytes BitmapFile(std::int32_t width, std::int32_t height, const Bytes& pixelArea, const char* signature = "BM",
                        std::uint16_t bitCount = 24) {
    Bytes file(54 + pixelArea.size());
    file[0] = static_cast<std::byte>(signature[0]);
    file[1] = static_cast<std::byte>(signature[1]);
    Put(file, 2, static_cast<std::uint32_t>(file.size()), 4);
    Put(file, 10, 54, 4);
    Put(file, 14, 40, 4);
    Put(file, 18, static_cast<std::uint32_t>(width), 4);
    Put(file, 22, static_cast<std::uint32_t>(height), 4);
    Put(file, 26, 1, 2);
    Put(file, 28, bitCount, 2);
    std::copy(pixelArea.begin(), pixelArea.end(), file.begin() + 54);
    return file;
}

// Any kind of bitmap: the file header, an information header of
// headerBytes (12: the core header), then the bit fields when they follow a
// 40-byte header, the palette entries and the pixels, as given. The pixel
// offset points right after the palette unless given.
struct Kind {
    std::uint32_t headerBytes = 40;
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> masks{};  // inside headers of 52 bytes and more
    Bytes palette{};                     // entries as stored: 3 or 4 bytes each
    std::optional<std::uint32_t> pixelOffset{};
};

inline Bytes KindFile(const Kind& kind, const Bytes& pixels) {
    const bool fieldsAfter = kind.headerBytes == 40;
    Bytes file(14 + kind.headerBytes);
    if (fieldsAfter) file.resize(file.size() + 4 * kind.masks.size());
    file.insert(file.end(), kind.palette.begin(), kind.palette.end());
    const auto offset = kind.pixelOffset.value_or(static_cast<std::uint32_t>(file.size()));
    file.resize(std::max<std::size_t>(file.size(), offset));
    file.insert(file.end(), pixels.begin(), pixels.end());
    file[0] = std::byte{'B'};
    file[1] = std::byte{'M'};
    Put(file, 2, static_cast<std::uint32_t>(file.size()), 4);
    Put(file, 10, offset, 4);
    Put(file, 14, kind.headerBytes, 4);
    if (kind.headerBytes == 12) {
        Put(file, 18, static_cast<std::uint32_t>(kind.width), 2);
        Put(file, 20, static_cast<std::uint32_t>(kind.height), 2);
        Put(file, 22, 1, 2);
        Put(file, 24, kind.bitCount, 2);
        return file;
    }
    Put(file, 18, static_cast<std::uint32_t>(kind.width), 4);
    Put(file, 22, static_cast<std::uint32_t>(kind.height), 4);
    Put(file, 26, 1, 2);
    Put(file, 28, kind.bitCount, 2);
    Put(file, 30, kind.compression, 4);
    Put(file, 46, kind.colorsUsed, 4);
    for (std::size_t i = 0; i < kind.masks.size(); ++i) Put(file, 54 + 4 * i, kind.masks[i], 4);
    return file;
}

inline Bytes ByteList(std::initializer_list<unsigned> values) {
    Bytes bytes;
    for (const unsigned v : values) bytes.push_back(static_cast<std::byte>(v));
    return bytes;
}

// Stored blue, green, red rows of one colour, each padded to 4 bytes.
inline Bytes SolidPixels(std::int32_t width, std::int32_t height, std::array<unsigned char, 3> rgb) {
    const std::size_t stride = (3 * width + 3) / 4 * 4;
    Bytes area(stride * height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) area[y * stride + 3 * x + c] = static_cast<std::byte>(rgb[2 - c]);
    return area;
}

inline void WriteFile(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace fixture
