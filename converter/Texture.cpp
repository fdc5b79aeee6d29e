// Texture bitmaps from the images people have, through Qt's image readers.
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QThreadPool>
#include <bit>

#include "Texture.h"

#include "ReadModel.h"
#include "texture/BitmapWriter.h"

namespace convert {

namespace {

// OpenGL 1.1 drivers, such as Windows' own, take only powers of two; 1024
// is the least every one of them takes. Rows of four pixels and more need
// no padding, which the viewer's pixel conversion does not skip.
constexpr int kSmallestSide = 4;
constexpr int kLargestSide = 1024;

// Qt converts and scales on a pool of threads, one a processor unless
// told otherwise; each thread's stack counts in the reader's address-space
// limit, and the pool waits for ever on a thread it failed to start. The
// rows come out the same on any number of threads.
constexpr int kImageThreads = 4;

int NearestPowerOfTwo(int side) {
    if (side >= kLargestSide) return kLargestSide;
    if (side <= kSmallestSide) return kSmallestSide;
    const int below = static_cast<int>(std::bit_floor(static_cast<unsigned>(side)));
    return side - below >= 2 * below - side ? 2 * below : below;
}

}  // namespace

std::array<int, 2> TextureSize(int width, int height) { return {NearestPowerOfTwo(width), NearestPowerOfTwo(height)}; }

TTexturePixels ReadTexture(const std::string& path, TReaderLimits& limits) {
    std::variant<TOpenedFile, TOpenRefusal> opened = OpenRegularFile(path);
    if (const TOpenRefusal* refusal = std::get_if<TOpenRefusal>(&opened))
        throw EConvertError(path, refusal->Folder ? "is a folder, not an image" : refusal->Reason);
    TOpenedFile& file = std::get<TOpenedFile>(opened);
    limits.Count(file);
    // Qt reads from the descriptor the gate opened. It picks its reader by
    // the name's ending before it looks at the bytes, as for a file it
    // opens itself: the file's name is there for that alone, never opened.
    QFile device(QString::fromLocal8Bit(path.substr(path.find_last_of('/') + 1)));
    if (!device.open(file.File.Get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw EConvertError(path, device.errorString().toLocal8Bit().toStdString());
    // Qt's reader keeps to its allocation limit, so a header claiming a
    // huge image fails instead of taking the memory.
    QImageReader reader(&device);
    QThreadPool::globalInstance()->setMaxThreadCount(kImageThreads);
    const QImage image = reader.read();
    if (image.isNull()) throw EConvertError(path, reader.errorString().toLocal8Bit().toStdString());
    const auto [width, height] = TextureSize(image.width(), image.height());
    const QImage scaled = image.convertToFormat(QImage::Format_RGB888)
                              .scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull() || scaled.format() != QImage::Format_RGB888)
        throw EConvertError(path, "out of memory while scaling the image");
    TTexturePixels texture{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), {}};
    texture.Rows.reserve(static_cast<std::size_t>(width) * height * 3);
    // The bitmap's rows run bottom-up, the image's top-down.
    for (int y = height - 1; y >= 0; --y) {
        const char* row = reinterpret_cast<const char*>(scaled.constScanLine(y));
        texture.Rows.append(row, static_cast<std::size_t>(width) * 3);
    }
    return texture;
}

std::string TextureBitmap(const std::string& imagePath) {
    const TTexturePixels texture = RequestTexture(imagePath);
    const auto* rows = reinterpret_cast<const std::uint8_t*>(texture.Rows.data());
    return Bitmap24(texture.Width, texture.Height, {rows, texture.Rows.size()});
}

}  // namespace convert
