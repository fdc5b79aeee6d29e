// A build without an image reader: a texture given as an image is refused,
// and the bundled sphere maps are written where bitmaps are missing.
#include "ReadModel.h"
#include "Texture.h"
#include "converter/Convert.h"

namespace convert {

namespace {

constexpr const char* kNoImages = "reading images is not built into this converter";

}  // namespace

// Nothing is read, so no size is ever asked for.
std::array<int, 2> TextureSize(int, int) { return {0, 0}; }

TTexturePixels ReadTexture(const std::string& path, TReaderLimits&) { throw EConvertError(path, kNoImages); }

std::string TextureBitmap(const std::string& imagePath) { throw EConvertError(imagePath, kNoImages); }

}  // namespace convert
