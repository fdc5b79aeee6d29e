// The bitmap reader alone: no window system, so that tests and fuzzers can
// run it over memory.
#include "texture/BitmapReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <utility>

#include "BitmapDecoder.h"
#include "BitmapFormat.h"
#include "runtime/system.h"

namespace {

using namespace bitmap;

using THeaders = std::array<std::byte, kBasicHeadersBytes>;

// Everything after the two headers; the size the file system reports is
// trusted, not the header's.
std::size_t RestBytes(std::uint64_t sourceSize, std::uint64_t memoryLimit) {
    const std::uint64_t rest = sourceSize > kBasicHeadersBytes ? sourceSize - kBasicHeadersBytes : 0;
    if (rest > memoryLimit || rest > PTRDIFF_MAX - kBasicHeadersBytes) throw platform::EOutOfMemory();
    return static_cast<std::size_t>(rest);
}

std::unique_ptr<std::byte[]> Allocate(std::size_t size) {
    return platform::AllocateOrFail([&] { return std::make_unique_for_overwrite<std::byte[]>(size); });
}

// Bytes of one stored row of 24-bit pixels, padded to 4; none when the
// width is not positive or its row cannot be counted.
std::optional<std::size_t> RowStride(std::int32_t width) {
    if (width <= 0) return std::nullopt;
    const std::uint64_t padded = PaddedRowBytes(std::uint64_t{3} * static_cast<std::uint64_t>(width));
    if (padded > SIZE_MAX) return std::nullopt;
    return static_cast<std::size_t>(padded);
}

// Turns blue, green, red triples into red, green, blue, row by row with the
// padded stride, and never past the end of pixels.
void SwapRedAndBlue(std::byte* pixels, std::size_t size, std::int32_t width, std::int32_t height) {
    const std::optional<std::size_t> stride = RowStride(width);
    if (!stride) return;
    const std::size_t rowBytes = std::size_t{3} * static_cast<std::size_t>(width);
    std::byte* row = pixels;
    std::size_t remaining = size;
    for (std::int32_t r = 0; r < height; ++r) {
        const std::size_t bytes = std::min(rowBytes, remaining);
        for (std::size_t i = 0; i + 3 <= bytes; i += 3) std::swap(row[i], row[i + 2]);
        if (remaining <= *stride) return;
        row += *stride;
        remaining -= *stride;
    }
}

// The whole rest of the file as the pixel area, exchanged in place; the
// width and height as the header gives them.
TBitmapPixels ReadAsItStands(platform::TByteSource& source, const THeaders& headers, std::uint64_t memoryLimit) {
    TBitmapPixels pixels;
    pixels.Width = Field<std::int32_t, kWidthAt>(TBasicHeaders(headers));
    pixels.Height = Field<std::int32_t, kHeightAt>(TBasicHeaders(headers));
    pixels.Size = RestBytes(source.Size(), memoryLimit);
    pixels.Data = Allocate(pixels.Size);
    source.BlockRead(pixels.Data.get(), pixels.Size);
    SwapRedAndBlue(pixels.Data.get(), pixels.Size, pixels.Width, pixels.Height);
    return pixels;
}

// Every other kind needs the whole file: its header may be longer, and its
// palette, bit fields and pixels lie where the headers say. The file's
// bytes count against the memory limit together with the decoded image.
TOrDeclined<TBitmapPixels> ReadAndDecode(platform::TByteSource& source, const THeaders& headers, std::uint64_t memoryLimit) {
    const std::size_t rest = RestBytes(source.Size(), memoryLimit);
    const std::size_t size = headers.size() + rest;
    const std::unique_ptr<std::byte[]> file = Allocate(size);
    std::memcpy(file.get(), headers.data(), headers.size());
    source.BlockRead(file.get() + headers.size(), rest);
    return DecodeBitmap(std::span(file.get(), size), memoryLimit - std::min<std::uint64_t>(size, memoryLimit));
}

}  // namespace

std::optional<TUploadImage> UploadImage(std::int32_t width, std::int32_t height, std::size_t bufferSize) {
    const std::optional<std::size_t> stride = RowStride(width);
    std::size_t imageBytes = 0;
    if (!stride || height <= 0 || __builtin_mul_overflow(*stride, static_cast<std::size_t>(height), &imageBytes) ||
        imageBytes > bufferSize)
        return std::nullopt;
    return TUploadImage{width, height};
}

TOrDeclined<TBitmapPixels> ReadBitmapPixels(platform::TByteSource& source, std::uint64_t memoryLimit) {
    THeaders headers;
    source.BlockRead(headers.data(), kFileHeaderBytes);
    source.BlockRead(headers.data() + kFileHeaderBytes, kInfoHeaderBytes);
    if (Field<std::uint16_t, kSignatureAt>(TBasicHeaders(headers)) != kSignature)
        return TDeclined{"the file has no bitmap signature", true};
    if (IsTakenAsItStands(headers)) return ReadAsItStands(source, headers, memoryLimit);
    return ReadAndDecode(source, headers, memoryLimit);
}

TOrDeclined<TBitmapPixels> LoadBitmapPixels(const std::string& name) {
    platform::TFileSource file(name);
    return ReadBitmapPixels(file, platform::FileDataMemoryLimit());
}
