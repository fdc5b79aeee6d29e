// Feeds arbitrary bytes to the bitmap reader and checks what it hands to
// the upload: never a size the pixel buffer cannot back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "texture/BitmapReader.h"

namespace {

// Well under the fuzzer's own malloc limit.
constexpr std::uint64_t kMemoryLimit = std::uint64_t{64} << 20;
constexpr std::size_t kHeaderBytes = 54;

void Check(bool condition) {
    if (!condition) std::abort();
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::TMemorySource source(std::span(reinterpret_cast<const std::byte*>(data), size));
    int reports = 0;
    std::optional<TBitmapPixels> pixels;
    try {
        pixels = ReadBitmapPixels(source, kMemoryLimit, [&] { ++reports; });
    } catch (const platform::EInOutError&) {
        Check(size < kHeaderBytes && reports == 0);
        return 0;
    }
    const bool hasSignature = size >= 2 && data[0] == 'B' && data[1] == 'M';
    Check(reports == (hasSignature ? 0 : 1));
    Check(pixels.has_value() == hasSignature);
    if (!pixels) return 0;
    Check(pixels->Size == size - kHeaderBytes);
    Check(pixels->Size == 0 || pixels->Data != nullptr);
    if (const std::optional<TUploadImage> image = UploadImage(pixels->Width, pixels->Height, pixels->Size)) {
        Check(image->Width == pixels->Width && image->Height == pixels->Height);
        Check(image->Width > 0 && image->Height > 0);
        ReadAsTheUploadWould(*pixels, *image);
    }
    return 0;
}
