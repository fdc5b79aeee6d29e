// The reader process's two sides: what it does with a request, and how
// the converter runs one and takes its answer.
#pragma once

#include <cstdint>
#include <string>

#include "Import.h"
#include "ReaderFiles.h"

namespace convert {

// The reader's side. Reads a model through assimp, every file it opens
// through the reader's gate, and flattens its scene. Throws
// EConvertError: the model is missing, refused, empty, corrupt or without
// triangles, or a file it names was refused.
TImport ReadModel(const std::string& path, TReaderLimits& limits, const TProgress& progress);

// A texture as the bitmap stores it: rows from the bottom up, three bytes
// a pixel in the order red, green, blue.
struct TTexturePixels {
    std::uint32_t Width = 0, Height = 0;
    std::string Rows;
};

// The reader's side: an image through Qt's readers, from the bytes the
// gate read, scaled to its texture's sides. Throws EConvertError.
TTexturePixels ReadTexture(const std::string& path, TReaderLimits& limits);

// The converter's side: an image read by a fresh reader process, under
// the default budgets and the deadline that goes with them, its sides and
// size checked. Throws EConvertError.
TTexturePixels RequestTexture(const std::string& path);

}  // namespace convert
