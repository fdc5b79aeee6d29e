#include "texture/TextureGL.h"

#include <optional>
#include <type_traits>

#include "platform/gl.h"
#include "platform/winapi.h"
#include "texture/BitmapReader.h"

static_assert(std::is_same_v<GLuint, std::uint32_t>);

namespace {

// A file without the bitmap signature: the box without owner.
void ShowInvalidBitmap() { platform::MessageBoxA(nullptr, "Invalid Bitmap", "Error", platform::MB_OK); }

}  // namespace

void TTextureGL::LoadFromFile(const std::string& name) {
    const TOrDeclined<TBitmapPixels> pixels = LoadBitmapPixels(name);
    if (!pixels && pixels.Declined().NoSignature) ShowInvalidBitmap();
    glGenTextures(1, &TexName);
    glBindTexture(GL_TEXTURE_2D, TexName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Without pixels enough for every row the upload would read, the
    // texture keeps no image, which draws as no texture at all.
    if (!pixels) return;
    if (const std::optional<TUploadImage> image = UploadImage(pixels->Width, pixels->Height, pixels->Size))
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image->Width, image->Height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     pixels->Data.get());
}

void TTextureGL::Enable() const {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, TexName);
}

void TTextureGL::Disable() const { glDisable(GL_TEXTURE_2D); }
