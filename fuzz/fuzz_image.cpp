// Feeds arbitrary bytes to the converter's image reading and checks what
// it gives: a texture of power-of-two sides whose rows hold exactly its
// pixels, or one of the errors a user is shown.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>

#include "Texture.h"
#include "converter/Convert.h"

namespace {

// Well under the fuzzer's own malloc limit, and small enough that an
// image claiming many pixels decodes quickly.
constexpr std::uint64_t kMemoryLimit = std::uint64_t{64} << 20;

void Check(bool condition) {
    if (!condition) std::abort();
}

bool TextureSide(std::uint32_t side) { return side >= 4 && side <= 1024 && (side & (side - 1)) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const convert::TTexturePixels texture = convert::TextureFromImage("image", bytes, kMemoryLimit);
        Check(TextureSide(texture.Width) && TextureSide(texture.Height));
        Check(texture.Rows.size() == std::size_t{texture.Width} * texture.Height * 3);
    } catch (const convert::EConvertError& error) {
        const std::string_view reason = error.what();
        Check(reason == "Unable to read image data" || reason == "Unsupported image format");
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
