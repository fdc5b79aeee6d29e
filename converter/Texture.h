// The texture bitmaps made from images.
#pragma once

#include <array>
#include <string>

namespace convert {

// Sides of the power-of-two texture made from an image of this size: the
// nearest power of two per side, halfway rounding up, from 4 to 1024.
std::array<int, 2> TextureSize(int width, int height);

// A texture bitmap for the viewer from any regular file of an image Qt
// reads, read in a reader process. Throws EConvertError naming the image.
std::string TextureBitmap(const std::string& imagePath);

}  // namespace convert
