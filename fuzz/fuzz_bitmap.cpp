// Feeds arbitrary bytes to the bitmap reader and checks what it hands to
// the upload: never a size the pixel buffer cannot back, and never an image
// larger than the file could honestly describe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "BitmapFormat.h"
#include "texture/BitmapReader.h"

namespace {

// Well under the fuzzer's own malloc limit.
constexpr std::uint64_t kMemoryLimit = std::uint64_t{64} << 20;
constexpr std::size_t kHeaderBytes = bitmap::kBasicHeadersBytes;
// Decoded bytes per byte of file at most: a run-length pair paints 255
// pixels of 3 bytes, a 1-pixel row of 3 takes 4.
constexpr std::uint64_t kGreatestExpansion = 768;

void Check(bool condition) {
    if (!condition) std::abort();
}

// The kind whose whole rest of the file comes back as it stands: the
// reader's own rule, so that the oracle follows it when it changes.
bool TakenAsItStands(const std::uint8_t* data) {
    return bitmap::IsTakenAsItStands(bitmap::TBasicHeaders(reinterpret_cast<const std::byte*>(data), kHeaderBytes));
}

// Reads every byte the upload would read with unpack alignment 4, so that
// the sanitizer sees a short buffer where the driver would not.
void ReadAsTheUploadWould(const TBitmapPixels& pixels, const TUploadImage& image) {
    const unsigned __int128 row = 3 * static_cast<unsigned __int128>(image.Width);
    const unsigned __int128 stride = (row + 3) / 4 * 4;
    Check(stride * static_cast<unsigned __int128>(image.Height) <= pixels.Size);
    const auto last = static_cast<std::size_t>(stride * static_cast<unsigned>(image.Height - 1) + row);
    unsigned sum = 0;
    for (std::size_t i = 0; i < last; ++i) sum += std::to_integer<unsigned>(pixels.Data[i]);
    volatile unsigned sink = sum;
    (void)sink;
}

void CheckDecoded(const TBitmapPixels& pixels, std::size_t fileSize) {
    Check(pixels.Width > 0 && pixels.Height > 0 && pixels.Data != nullptr);
    const std::uint64_t stride = bitmap::PaddedRowBytes(3 * static_cast<std::uint64_t>(pixels.Width));
    Check(pixels.Size == stride * static_cast<std::uint64_t>(pixels.Height));
    Check(pixels.Size <= kGreatestExpansion * fileSize);
    Check(UploadImage(pixels.Width, pixels.Height, pixels.Size).has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::TMemorySource source(std::span(reinterpret_cast<const std::byte*>(data), size));
    std::optional<TOrDeclined<TBitmapPixels>> read;
    try {
        read.emplace(ReadBitmapPixels(source, kMemoryLimit));
    } catch (const platform::EInOutError&) {
        Check(size < kHeaderBytes);
        return 0;
    } catch (const platform::EOutOfMemory&) {
        // Only an image really larger than the limit: the file backs it.
        Check(size * kGreatestExpansion > kMemoryLimit);
        return 0;
    }
    const TOrDeclined<TBitmapPixels>& pixels = *read;
    const bool hasSignature = size >= 2 && data[0] == 'B' && data[1] == 'M';
    if (!pixels) {
        // Only a file the reader does not take as it stands can be declined,
        // and only one without the signature as no bitmap.
        Check(pixels.Declined().Reason != nullptr && pixels.Declined().NoSignature == !hasSignature);
        Check(!hasSignature || !TakenAsItStands(data));
        return 0;
    }
    Check(hasSignature);
    if (TakenAsItStands(data)) {
        Check(pixels->Size == size - kHeaderBytes);
        Check(pixels->Size == 0 || pixels->Data != nullptr);
    } else {
        CheckDecoded(*pixels, size);
    }
    if (const std::optional<TUploadImage> image = UploadImage(pixels->Width, pixels->Height, pixels->Size)) {
        Check(image->Width == pixels->Width && image->Height == pixels->Height);
        Check(image->Width > 0 && image->Height > 0);
        ReadAsTheUploadWould(*pixels, *image);
    }
    return 0;
}
