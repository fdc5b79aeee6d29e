// The one writer of the bitmaps the viewer reads: uncompressed 24-bit BMP,
// rows bottom-up.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// The file bytes of a width x height bitmap from red, green, blue triples,
// rows bottom-up, without padding. Sides must be 1 to 32768 and rgb must
// hold width * height triples; throws std::invalid_argument otherwise.
std::string Bitmap24(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgb);
