// Reading a model in this process; ImportModel runs it in a child process
// of its own.
#pragma once

#include <cstdint>
#include <string>

#include "converter/Convert.h"

namespace convert {

// Throws EConvertError for what assimp would report less clearly: a
// missing, unreadable, empty or special file. The file's size.
std::uint64_t CheckInputFile(const std::string& path);

// Reads a model through our own reader of its format, else through
// assimp. Throws EConvertError.
TImport ReadModel(const std::string& path, const TProgress& progress);

// Reads a model through assimp and flattens its scene. Throws
// EConvertError.
TImport ReadWithAssimp(const std::string& path, const TProgress& progress);

}  // namespace convert
