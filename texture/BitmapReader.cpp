// The bitmap reader alone: no window system, so that tests and fuzzers can
// run it over memory.
#include "texture/BitmapReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "platform/system.h"

namespace {

constexpr std::size_t kFileHeaderBytes = 14;
constexpr std::size_t kInfoHeaderBytes = 40;
constexpr std::uint64_t kPixelOffset = kFileHeaderBytes + kInfoHeaderBytes;
constexpr std::uint16_t kSignature = 0x4D42;  // "BM"

std::uint32_t LittleEndian(const std::byte* bytes, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | std::to_integer<std::uint32_t>(bytes[i]);
    return value;
}

// Everything after the two headers, whatever the header's offset says;
// the size the file system reports is trusted, not the header's.
std::size_t PixelAreaBytes(std::uint64_t sourceSize, std::uint64_t memoryLimit) {
    const std::uint64_t area = sourceSize > kPixelOffset ? sourceSize - kPixelOffset : 0;
    if (area > memoryLimit || area > PTRDIFF_MAX) throw platform::EOutOfMemory();
    return static_cast<std::size_t>(area);
}

// Bytes of one stored row of 24-bit pixels, padded to 4; none when the
// width is not positive or its row cannot be counted.
std::optional<std::size_t> PaddedRowBytes(std::int32_t width) {
    if (width <= 0) return std::nullopt;
    const std::uint64_t padded = (std::uint64_t{3} * static_cast<std::uint64_t>(width) + 3) & ~std::uint64_t{3};
    if (padded > SIZE_MAX) return std::nullopt;
    return static_cast<std::size_t>(padded);
}

// Turns blue, green, red triples into red, green, blue, row by row with the
// padded stride, and never past the end of pixels.
void SwapRedAndBlue(std::byte* pixels, std::size_t size, std::int32_t width, std::int32_t height) {
    const std::optional<std::size_t> stride = PaddedRowBytes(width);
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

}  // namespace

std::optional<TUploadImage> UploadImage(std::int32_t width, std::int32_t height, std::size_t bufferSize) {
    const std::optional<std::size_t> stride = PaddedRowBytes(width);
    std::size_t imageBytes = 0;
    if (!stride || height <= 0 || __builtin_mul_overflow(*stride, static_cast<std::size_t>(height), &imageBytes) ||
        imageBytes > bufferSize)
        return std::nullopt;
    return TUploadImage{width, height};
}

std::optional<TBitmapPixels> ReadBitmapPixels(platform::TByteSource& source, std::uint64_t memoryLimit,
                                              const std::function<void()>& reportInvalid) {
    std::array<std::byte, kFileHeaderBytes> fileHeader;
    std::array<std::byte, kInfoHeaderBytes> infoHeader;
    source.BlockRead(fileHeader.data(), fileHeader.size());
    source.BlockRead(infoHeader.data(), infoHeader.size());
    if (LittleEndian(fileHeader.data(), 2) != kSignature) {
        reportInvalid();
        return std::nullopt;
    }
    TBitmapPixels pixels;
    pixels.Width = static_cast<std::int32_t>(LittleEndian(infoHeader.data() + 4, 4));
    pixels.Height = static_cast<std::int32_t>(LittleEndian(infoHeader.data() + 8, 4));
    pixels.Size = PixelAreaBytes(source.Size(), memoryLimit);
    pixels.Data =
        platform::AllocateOrFail([&] { return std::make_unique_for_overwrite<std::byte[]>(pixels.Size); });
    source.BlockRead(pixels.Data.get(), pixels.Size);
    SwapRedAndBlue(pixels.Data.get(), pixels.Size, pixels.Width, pixels.Height);
    return pixels;
}

std::optional<TBitmapPixels> LoadBitmapPixels(const std::string& name, const std::function<void()>& reportInvalid) {
    platform::TFileSource file(name);
    return ReadBitmapPixels(file, platform::FileDataMemoryLimit(), reportInvalid);
}
