// The texture bitmaps made from images.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ReadModel.h"

namespace convert {

// Sides of the power-of-two texture made from an image of this size: the
// nearest power of two per side, halfway rounding up, from 4 to 1024.
std::array<int, 2> TextureSize(int width, int height);

// The texture of an image file's bytes, PNG, JPEG, BMP or GIF (its first
// frame), scaled to its texture's sides; alpha is dropped and grey
// repeated. memory: what the reading may take, 0 for no
// limit. Throws EConvertError naming path for bytes of no such image, and
// std::bad_alloc for an image that needs more memory than that.
TTexturePixels TextureFromImage(const std::string& path, std::string_view bytes, std::uint64_t memory);

// A texture bitmap for the viewer from a regular file of such an image,
// read in a reader process. Throws EConvertError naming the image.
std::string TextureBitmap(const std::string& imagePath);

}  // namespace convert
