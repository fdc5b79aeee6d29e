// Reads Windows bitmap files into red, green, blue rows for a texture. It
// knows nothing of OpenGL or of how a bad file is shown to the user: it
// says why a file gives no image, and the caller decides what to show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "runtime/files.h"

// Why a file gives no image, as a literal message. NoSignature marks a
// file that is not a bitmap at all; the others are bitmaps the reader
// cannot decode.
struct TDeclined {
    const char* Reason;
    bool NoSignature = false;
};

// A value, or why the file gives none.
template <class T>
class TOrDeclined {
public:
    TOrDeclined(T value) : value_(std::move(value)) {}
    TOrDeclined(TDeclined declined) : declined_(declined) {}

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    // Only where there is no value.
    TDeclined Declined() const { return declined_; }

private:
    std::optional<T> value_;
    TDeclined declined_{nullptr};
};

// Decoded pixels: red, green, blue triples, rows bottom-up, each row padded
// to 4 bytes. An uncompressed 24-bit bottom-up file whose pixels start at
// offset 54, right after the basic headers, is taken as it stands: the
// whole rest of the file is its pixel area (Size is file size - 54), with
// the width and height its header gives, unchecked. Every other kind is
// decoded into rows of exactly the image's size, or declined.
struct TBitmapPixels {
    std::unique_ptr<std::byte[]> Data;
    std::size_t Size = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

struct TUploadImage {
    std::int32_t Width;
    std::int32_t Height;
};

// What glTexImage2D may be given (unpack alignment 4) for a pixel buffer of
// bufferSize bytes: none unless both dimensions are positive and the buffer
// holds every padded row the upload reads.
std::optional<TUploadImage> UploadImage(std::int32_t width, std::int32_t height, std::size_t bufferSize);

// Reads a bitmap whole. A source without the "BM" signature is declined
// with NoSignature; one shorter than the 54 bytes of its two basic headers
// raises "Read beyond end of file"; file data or a decoded image beyond
// memoryLimit raises "Out of memory".
TOrDeclined<TBitmapPixels> ReadBitmapPixels(platform::TByteSource& source, std::uint64_t memoryLimit);

// The named file, within the memory still available.
TOrDeclined<TBitmapPixels> LoadBitmapPixels(const std::string& name);
