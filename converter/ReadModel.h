// The reader process's two sides: what it does with a request, and how
// the converter runs one and takes its answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Import.h"
#include "ReaderFiles.h"

namespace convert {

// The reader's side. Reads a model through our own reader of its format,
// else through assimp, every file it opens through the reader's gate.
// Throws EConvertError: the model is missing, refused, empty, corrupt or
// without triangles, or a file it names was refused.
TImport ReadModel(const std::string& path, TReaderLimits& limits, const TProgress& progress);

// A texture as the bitmap stores it: rows from the bottom up, three bytes
// a pixel in the order red, green, blue.
struct TTexturePixels {
    std::uint32_t Width = 0, Height = 0;
    std::string Rows;
};

// The reader's side: an image from the bytes the gate read, checked
// against the memory limit, scaled to its texture's sides (see
// TextureFromImage). Throws EConvertError, std::bad_alloc.
TTexturePixels ReadTexture(const std::string& path, TReaderLimits& limits);

// The converter's side: an image read by a fresh reader process, under
// the default budgets and the deadline that goes with them, its sides and
// size checked. Throws EConvertError.
TTexturePixels RequestTexture(const std::string& path);

// The reader's side: the whole of a regular file, through the gate and
// counted. Throws EConvertError for a file that cannot be opened or read or
// is not a regular one.
std::string ReadRegularFile(const std::string& path, TReaderLimits& limits);

// The reader's side: the model as our reader of its format reads it;
// nothing for a format left to assimp, or a file the reader refuses or
// finds no triangles in, of which assimp then tells. Throws
// EConvertError, also for a file the model names that assimp would be
// refused by the gate.
std::optional<TImport> ReadOwnFormat(const std::string& path, TReaderLimits& limits, const TProgress& progress);

// The reader's side: a model through assimp, every file it opens through
// the reader's gate, its scene flattened. Throws EConvertError. Where the
// system loads code on demand, the program has it in a module loaded only
// for the formats our readers leave to assimp: a start of the program, the
// reader process's included, then costs no loading of assimp.
TImport ReadWithAssimp(const std::string& path, TReaderLimits& limits, const TProgress& progress);

// Why the reading ends when a file the model names is refused: the same
// words whichever reader met the name.
inline std::string RefusedNamedFile(const std::string& named, const TOpenRefusal& refusal) {
    return "its file " + named + " " + refusal.Reason;
}

}  // namespace convert
