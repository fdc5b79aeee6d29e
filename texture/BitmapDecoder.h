// Inside the bitmap reader: the decoding of every kind it does not take as
// it stands, over the bytes of the whole file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "texture/BitmapReader.h"

// The file's headers are parsed, checked against the bytes actually there,
// and its pixels decoded into fresh rows, or the file is declined. An
// image larger than memoryLimit raises "Out of memory".
TOrDeclined<TBitmapPixels> DecodeBitmap(std::span<const std::byte> file, std::uint64_t memoryLimit);
