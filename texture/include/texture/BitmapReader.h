// Reads Windows bitmap files into red, green, blue rows for a texture. It
// knows nothing of OpenGL or of how a bad file is shown to the user; the
// caller hands it that report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "runtime/files.h"

// Decoded pixels: red, green, blue triples, rows bottom-up, each row padded
// to 4 bytes. An uncompressed 24-bit bottom-up file whose pixels start at
// offset 54, right after the basic headers, is taken as it stands: the
// whole rest of the file is its pixel area (Size is file size - 54), with
// the width and height its header gives, unchecked. Every other kind is
// decoded into rows of exactly the image's size; one the reader cannot
// decode gives no image at all, and Declined says why.
struct TBitmapPixels {
    std::unique_ptr<std::byte[]> Data;
    std::size_t Size = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    const char* Declined = nullptr;  // a literal message, or null
};

struct TUploadImage {
    std::int32_t Width;
    std::int32_t Height;
};

// What glTexImage2D may be given (unpack alignment 4) for a pixel buffer of
// bufferSize bytes: none unless both dimensions are positive and the buffer
// holds every padded row the upload reads.
std::optional<TUploadImage> UploadImage(std::int32_t width, std::int32_t height, std::size_t bufferSize);

// Reads a bitmap whole. A source without the "BM" signature is reported
// and gives no pixels; one shorter than the 54 bytes of its two basic
// headers raises "Read beyond end of file"; file data or a decoded image
// beyond memoryLimit raises "Out of memory".
std::optional<TBitmapPixels> ReadBitmapPixels(platform::TByteSource& source, std::uint64_t memoryLimit,
                                              const std::function<void()>& reportInvalid);

// The named file, within the memory still available.
std::optional<TBitmapPixels> LoadBitmapPixels(const std::string& name, const std::function<void()>& reportInvalid);
