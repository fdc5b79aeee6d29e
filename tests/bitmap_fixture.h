// Bitmap files made in the test, byte by byte.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace fixture {

using Bytes = std::vector<std::byte>;

// Stores the low count bytes of value, lowest first, as bitmap headers hold them: 54 in 4 bytes
// becomes 36 00 00 00 in hexadecimal. The file must already reach at + count.
inline void Put(Bytes& file, std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) file[at + i] = static_cast<std::byte>(value >> (8 * i) & 0xFF);
}

// The two headers, then the pixel area as given.
inline Bytes BitmapFile(std::int32_t width, std::int32_t height, const Bytes& pixelArea, const char* signature = "BM",
                        std::uint16_t bitCount = 24) {
    // 14 bytes of file header and 40 of information header make 54, which is also the pixel offset
    // written at 10.
    Bytes file(54 + pixelArea.size());
    file[0] = static_cast<std::byte>(signature[0]);
    file[1] = static_cast<std::byte>(signature[1]);
    Put(file, 2, static_cast<std::uint32_t>(file.size()), 4);
    Put(file, 10, 54, 4);
    Put(file, 14, 40, 4);
    Put(file, 18, static_cast<std::uint32_t>(width), 4);
    // A negative height, meaning top-down rows, keeps its two's complement bits through the cast.
    Put(file, 22, static_cast<std::uint32_t>(height), 4);
    Put(file, 26, 1, 2);
    Put(file, 28, bitCount, 2);
    std::copy(pixelArea.begin(), pixelArea.end(), file.begin() + 54);
    return file;
}

// Stored blue, green, red rows of one colour, each padded to 4 bytes.
inline Bytes SolidPixels(std::int32_t width, std::int32_t height, std::array<unsigned char, 3> rgb) {
    // Rounds a row up to a multiple of 4: 5 pixels take 15 bytes, (15 + 3) / 4 * 4 = 16.
    const std::size_t stride = (3 * width + 3) / 4 * 4;
    Bytes area(stride * height);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c) area[y * stride + 3 * x + c] = static_cast<std::byte>(rgb[2 - c]);
    return area;
}

// Binary mode keeps Windows from writing each byte 10 as 13 10.
inline void WriteFile(const std::string& name, const Bytes& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace fixture
