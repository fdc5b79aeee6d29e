/*
 * Builds a complete 24-bit BMP in memory: the arguments are checked first, then the headers and
 * the rows are appended to one string, so the order of the calls is the file layout.
 */
#include "texture/BitmapWriter.h"

#include <stdexcept>

#include "BitmapFormat.h"

namespace {

constexpr std::uint32_t kHeaderBytes = bitmap::kBasicHeadersBytes;
// Keeps the file size within the header's 32 bits.
constexpr std::uint32_t kMaxSide = 32768;

void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}

// Low half first, so the bytes come out little-endian on any host: 54 is written as 36 00 00 00 in
// hex.
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

}  // namespace

std::string Bitmap24(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        throw std::invalid_argument("bitmap sides must be 1 to 32768 pixels");
    if (rgb.size() != std::size_t{width} * height * 3)
        throw std::invalid_argument("bitmap pixels do not match its size");
    const auto rowBytes = static_cast<std::uint32_t>(bitmap::PaddedRowBytes(width * 3));
    // Cannot wrap: at the largest sides, 98304 bytes a row times 32768 rows is 3221225472, below
    // 2^32.
    const std::uint32_t pixelBytes = rowBytes * height;

    std::string out;
    out.reserve(kHeaderBytes + pixelBytes);
    out += "BM";
    Put32(out, kHeaderBytes + pixelBytes);
    Put32(out, 0);  // reserved
    Put32(out, kHeaderBytes);
    Put32(out, bitmap::kInfoHeaderBytes);
    Put32(out, width);
    Put32(out, height);  // positive: rows stored bottom-up
    Put16(out, 1);       // planes
    Put16(out, 24);      // bits per pixel
    Put32(out, 0);       // no compression
    Put32(out, pixelBytes);
    Put32(out, 2835);  // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);

    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = rgb.data() + std::size_t{y} * width * 3;
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t* pixel = row + std::size_t{x} * 3;
            // BMP stores blue first, so each triple is written in reverse.
            out += static_cast<char>(pixel[2]);
            out += static_cast<char>(pixel[1]);
            out += static_cast<char>(pixel[0]);
        }
        // Fills the row to a multiple of 4 bytes: a width of 5 has 15 pixel bytes and gets 1 more.
        out.append(rowBytes - width * 3, '\0');
    }
    return out;
}
