// Texture bitmaps from the images people have, through Qt's image readers.
#include <QImage>
#include <QImageReader>
#include <bit>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "converter/Convert.h"
#include "tools/bitmap_writer.h"

namespace convert {

namespace {

// OpenGL 1.1 drivers, such as Windows' own, take only powers of two; 1024
// is the least every one of them takes. Rows of four pixels and more need
// no padding, which the viewer's pixel conversion does not skip.
constexpr int kSmallestSide = 4;
constexpr int kLargestSide = 1024;

// Qt and the image libraries below it write warnings and errors of their
// own to stderr while they read; the one line this program says about a
// bad image is its error, so stderr is closed to them meanwhile.
class TQuietStderr {
public:
    TQuietStderr() : saved_(::dup(STDERR_FILENO)) {
        if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~TQuietStderr() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    TQuietStderr(const TQuietStderr&) = delete;
    TQuietStderr& operator=(const TQuietStderr&) = delete;

private:
    int saved_;
};

int NearestPowerOfTwo(int side) {
    if (side >= kLargestSide) return kLargestSide;
    if (side <= kSmallestSide) return kSmallestSide;
    const int below = static_cast<int>(std::bit_floor(static_cast<unsigned>(side)));
    return side - below >= 2 * below - side ? 2 * below : below;
}

}  // namespace

std::array<int, 2> TextureSize(int width, int height) { return {NearestPowerOfTwo(width), NearestPowerOfTwo(height)}; }

std::string TextureBitmap(const std::string& imagePath) {
    // Qt's reader keeps to its allocation limit, so a header claiming a
    // huge image fails instead of taking the memory.
    const TQuietStderr quiet;
    QImageReader reader(QString::fromLocal8Bit(imagePath.c_str()));
    const QImage image = reader.read();
    if (image.isNull()) throw EConvertError(imagePath, reader.errorString().toLocal8Bit().toStdString());
    const auto [width, height] = TextureSize(image.width(), image.height());
    const QImage scaled = image.convertToFormat(QImage::Format_RGB888)
                              .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull() || scaled.format() != QImage::Format_RGB888)
        throw EConvertError(imagePath, "out of memory while scaling the image");
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(width) * height * 3);
    // The bitmap's rows run bottom-up, the image's top-down.
    for (int y = height - 1; y >= 0; --y) {
        const uchar* row = scaled.constScanLine(y);
        rgb.insert(rgb.end(), row, row + static_cast<std::ptrdiff_t>(width) * 3);
    }
    return assets::Bitmap24(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), rgb);
}

}  // namespace convert
