// Texture bitmaps from the images people have. The decoder and the scaler
// are compiled in here from their sources, so that one image gives the
// same bitmap on every system and processor: the decoding is in integers
// (its SSE2 and NEON paths give the portable path's bits), the scaling in
// floating point rounded alike everywhere.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Texture.h"

#include "Descriptor.h"
#include "ReaderFiles.h"
#include "texture/BitmapWriter.h"

// Formats that tell themselves by their first bytes: TGA, which has no
// signature, would take many other files for pictures. HDR is tone-mapped
// through the C library's pow, whose last bits vary between systems. PGM
// and PPM this stb reads wrongly at 16 bits, and leaves what a short file
// lacks unwritten.
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_NO_STDIO
// Beyond this a side is a corrupt header: no picture is that wide.
#define STBI_MAX_DIMENSIONS (1 << 16)
// Zeroed: a JPEG whose scan names a Huffman table the file never defines
// would otherwise decode with an earlier allocation's bytes as its codes.
#define STBI_MALLOC(size) std::calloc(1, size)
#define STBI_REALLOC(pointer, size) std::realloc(pointer, size)
#define STBI_FREE(pointer) std::free(pointer)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

namespace convert {

namespace {

// OpenGL 1.1 drivers, such as Windows' own, take only powers of two; 1024
// is the least every one of them takes. Rows of four pixels and more need
// no padding, which the viewer's pixel conversion does not skip.
constexpr int kSmallestSide = 4;
constexpr int kLargestSide = 1024;

// The most memory a pixel takes while its image is decoded: a 16-bit PNG
// with alpha holds its inflated rows and its decoded pixels, eight bytes
// each, at once. The texture and the scaler's rows come on top of that.
constexpr std::uint64_t kDecodingBytesPerPixel = 16;

int NearestPowerOfTwo(int side) {
    if (side >= kLargestSide) return kLargestSide;
    if (side <= kSmallestSide) return kSmallestSide;
    const int below = static_cast<int>(std::bit_floor(static_cast<unsigned>(side)));
    return side - below >= 2 * below - side ? 2 * below : below;
}

// Why bytes stb could not read are no image: of a format we read, but
// broken, or of none.
[[noreturn]] void Unreadable(const std::string& path, std::string_view bytes) {
    static constexpr std::string_view kSignatures[] = {"\x89PNG", "\xff\xd8", "GIF8", "BM"};
    for (const std::string_view signature : kSignatures)
        if (bytes.starts_with(signature)) throw EConvertError(path, "Unable to read image data");
    throw EConvertError(path, "Unsupported image format");
}

// The JPEG reader of this stb fills a Huffman table with as many codes as
// its DHT segment counts, past the 256 it has room for. Every segment it
// could take for one begins with the bytes FF C4, wherever they lie, so
// each is checked here first, table by table as it reads them. A segment
// holds at most 8 tables; one seeming to hold more is no JPEG's.
bool HuffmanTablesOverflow(std::string_view bytes) {
    constexpr int kMostTables = 8;
    const auto byte = [bytes](std::size_t at) {
        return at < bytes.size() ? static_cast<unsigned>(static_cast<std::uint8_t>(bytes[at])) : 0u;
    };
    for (std::size_t at = bytes.find("\xff\xc4"); at != std::string_view::npos; at = bytes.find("\xff\xc4", at + 1)) {
        long left = static_cast<long>(byte(at + 2) << 8 | byte(at + 3)) - 2;
        std::size_t table = at + 4;
        for (int tables = 0; left > 0 && table < bytes.size(); ++tables) {
            if (tables == kMostTables) return true;
            unsigned codes = 0;
            for (std::size_t i = 1; i <= 16; ++i) codes += byte(table + i);
            if (codes > 256) return true;
            table += 17 + codes;
            left -= 17 + static_cast<long>(codes);
        }
    }
    return false;
}

// The PNG reader of this stb takes room for a chunk as large as its
// header claims before it reads a byte of it. A chunk before the end that
// claims more bytes than follow it is a corrupt file, told here first.
bool PngChunksOverrun(std::string_view bytes) {
    const auto be32 = [bytes](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        return value;
    };
    for (std::size_t chunk = 8; bytes.size() - chunk >= 8;) {
        const std::uint64_t length = be32(chunk);
        if (bytes.substr(chunk + 4, 4) == "IEND") return false;
        if (length + 12 > bytes.size() - chunk) return true;
        chunk += static_cast<std::size_t>(length) + 12;
    }
    return false;
}

[[noreturn]] void DecodingFailed(const std::string& path, std::string_view bytes) {
    const char* const reason = stbi_failure_reason();
    if (reason != nullptr && std::strcmp(reason, "outofmem") == 0) throw std::bad_alloc();
    Unreadable(path, bytes);
}

struct TStbFree {
    void operator()(void* pixels) const { stbi_image_free(pixels); }
};
template <typename T>
using TStbPixels = std::unique_ptr<T[], TStbFree>;

// Red, green and blue at 8 bits, top row first, of the sides the header
// gave: pixels of other sides are a corrupt file's. Sixteen-bit samples
// round to the nearest 8-bit value rather than losing their low byte.
std::string DecodeRgb(const std::string& path, std::string_view bytes, int width, int height) {
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    const std::size_t samples = std::size_t{static_cast<unsigned>(width)} * static_cast<unsigned>(height) * 3;
    int x = 0, y = 0, channels = 0;
    std::string rgb;
    if (stbi_is_16_bit_from_memory(data, length)) {
        const TStbPixels<stbi_us> wide(stbi_load_16_from_memory(data, length, &x, &y, &channels, 3));
        if (!wide) DecodingFailed(path, bytes);
        if (x != width || y != height) Unreadable(path, bytes);
        rgb.resize(samples);
        for (std::size_t i = 0; i < samples; ++i) rgb[i] = static_cast<char>((wide[i] * 255u + 32767u) / 65535u);
    } else {
        const TStbPixels<stbi_uc> narrow(stbi_load_from_memory(data, length, &x, &y, &channels, 3));
        if (!narrow) DecodingFailed(path, bytes);
        if (x != width || y != height) Unreadable(path, bytes);
        rgb.assign(reinterpret_cast<const char*>(narrow.get()), samples);
    }
    return rgb;
}

}  // namespace

std::array<int, 2> TextureSize(int width, int height) { return {NearestPowerOfTwo(width), NearestPowerOfTwo(height)}; }

TTexturePixels TextureFromImage(const std::string& path, std::string_view bytes, std::uint64_t memory) {
    // stb counts in int; no image of ours is that large.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) throw std::bad_alloc();
    if ((bytes.starts_with("\xff") && HuffmanTablesOverflow(bytes)) ||
        (bytes.starts_with("\x89PNG\r\n\x1a\n") && PngChunksOverrun(bytes)))
        throw EConvertError(path, "Unable to read image data");
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                               &height, &channels) ||
        width <= 0 || height <= 0)
        Unreadable(path, bytes);
    // Sides below 2^16 each: the product and its multiple cannot wrap.
    const std::uint64_t pixels = std::uint64_t{static_cast<unsigned>(width)} * static_cast<unsigned>(height);
    if (memory != 0 && pixels * kDecodingBytesPerPixel > memory - std::min<std::uint64_t>(memory, bytes.size()))
        throw std::bad_alloc();
    const std::string rgb = DecodeRgb(path, bytes, width, height);

    const auto [textureWidth, textureHeight] = TextureSize(width, height);
    TTexturePixels texture{static_cast<std::uint32_t>(textureWidth), static_cast<std::uint32_t>(textureHeight), {}};
    const std::size_t row = static_cast<std::size_t>(textureWidth) * 3;
    std::string scaled;
    if (width == textureWidth && height == textureHeight) {
        scaled = rgb;  // already of its texture's sides
    } else {
        scaled.resize(row * textureHeight);
        // Mitchell's filter down, Catmull and Rom's up, on the stored values
        // as they are, which is how the image looks in any viewer.
        if (!stbir_resize_uint8(reinterpret_cast<const unsigned char*>(rgb.data()), width, height, 0,
                                reinterpret_cast<unsigned char*>(scaled.data()), textureWidth, textureHeight, 0, 3))
            throw std::bad_alloc();
    }
    // The bitmap's rows run bottom-up, the image's top-down.
    texture.Rows.reserve(scaled.size());
    for (int y = textureHeight - 1; y >= 0; --y) texture.Rows.append(scaled, static_cast<std::size_t>(y) * row, row);
    return texture;
}

TTexturePixels ReadTexture(const std::string& path, TReaderLimits& limits) {
    std::variant<TOpenedFile, TOpenRefusal> opened = OpenRegularFile(path);
    if (const TOpenRefusal* refusal = std::get_if<TOpenRefusal>(&opened))
        throw EConvertError(path, refusal->Folder ? "is a folder, not an image" : refusal->Reason);
    const TOpenedFile& file = std::get<TOpenedFile>(opened);
    limits.Count(file);
    // At most the size it had when opened, should it grow meanwhile.
    std::string bytes(static_cast<std::size_t>(file.Size), '\0');
    const std::optional<std::size_t> read = ReadUpTo(file.File.Get(), bytes.data(), bytes.size());
    if (!read) throw EConvertError(path, LastSystemError());
    bytes.resize(*read);
    return TextureFromImage(path, bytes, limits.Memory());
}

std::string TextureBitmap(const std::string& imagePath) {
    const TTexturePixels texture = RequestTexture(imagePath);
    const auto* rows = reinterpret_cast<const std::uint8_t*>(texture.Rows.data());
    return Bitmap24(texture.Width, texture.Height, {rows, texture.Rows.size()});
}

}  // namespace convert
