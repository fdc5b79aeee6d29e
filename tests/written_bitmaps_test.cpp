// Bitmaps written by other projects' encoders (write_bitmaps.sh), each read
// by us and compared pixel for pixel with ImageMagick's own decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "texture/BitmapReader.h"

namespace {

using Bytes = std::vector<std::byte>;

struct WrittenBitmap {
    const char* name;  // NAME.bmp and NAME.ppm in the folder the fixture wrote
    // What the writer is expected to put in the headers, so that a writer
    // that changes what it writes fails here instead of testing less.
    std::uint32_t headerBytes;
    std::uint16_t bitCount;
    std::uint32_t compression;
    bool decoded = true;                  // false: the file must be declined
    std::uint8_t significantBits = 0xFF;  // the bits of each colour ImageMagick's decoding keeps
};

std::string Folder() {
    const char* folder = std::getenv("SPINVIEW_WRITTEN_BITMAPS");
    return folder ? folder : "";
}

Bytes ReadFile(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    const std::vector<char> chars((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Bytes bytes(chars.size());
    std::transform(chars.begin(), chars.end(), bytes.begin(), [](char c) { return static_cast<std::byte>(c); });
    return bytes;
}

std::uint32_t LittleEndian(const Bytes& bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | std::to_integer<std::uint32_t>(bytes.at(at + i));
    return value;
}

// A binary PPM as ImageMagick writes it: rows top-down, 8 bits a colour.
struct Picture {
    int width = 0, height = 0;
    Bytes rgb;
};

Picture ReadPpm(const std::string& name) {
    const Bytes bytes = ReadFile(name);
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::istringstream header(text);
    std::string magic;
    int maximum = 0;
    Picture picture;
    header >> magic >> picture.width >> picture.height >> maximum;
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(maximum, 255);
    const std::size_t start = static_cast<std::size_t>(header.tellg()) + 1;
    picture.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    EXPECT_EQ(picture.rgb.size(), 3u * picture.width * picture.height);
    return picture;
}

class WrittenBitmaps : public testing::TestWithParam<WrittenBitmap> {};

TEST_P(WrittenBitmaps, ReadAsImageMagickDecodesThem) {
    const WrittenBitmap& c = GetParam();
    ASSERT_FALSE(Folder().empty()) << "SPINVIEW_WRITTEN_BITMAPS names no folder";
    const std::string base = Folder() + "/" + c.name;
    const Bytes file = ReadFile(base + ".bmp");
    ASSERT_GE(file.size(), 54u) << base << ".bmp";
    const bool core = c.headerBytes == 12;
    ASSERT_EQ(LittleEndian(file, 14, 4), c.headerBytes);
    ASSERT_EQ(LittleEndian(file, core ? 24 : 28, 2), c.bitCount);
    if (!core) {
        ASSERT_EQ(LittleEndian(file, 30, 4), c.compression);
    }

    const TOrDeclined<TBitmapPixels> pixels = LoadBitmapPixels(base + ".bmp");
    if (!c.decoded) {
        ASSERT_FALSE(pixels);
        EXPECT_FALSE(pixels.Declined().NoSignature);
        EXPECT_NE(pixels.Declined().Reason, nullptr);
        return;
    }
    ASSERT_TRUE(pixels) << pixels.Declined().Reason;
    ASSERT_TRUE(UploadImage(pixels->Width, pixels->Height, pixels->Size));

    const Picture expected = ReadPpm(base + ".ppm");
    ASSERT_EQ(pixels->Width, expected.width);
    ASSERT_EQ(pixels->Height, expected.height);
    const std::size_t stride = (3 * static_cast<std::size_t>(expected.width) + 3) / 4 * 4;
    const auto mask = static_cast<std::byte>(c.significantBits);
    int differing = 0;
    for (int y = 0; y < expected.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            // Our rows are bottom-up, the picture's top-down.
            const std::byte* ours = &pixels->Data[(expected.height - 1 - y) * stride + 3 * x];
            const std::byte* theirs = &expected.rgb[3 * (y * expected.width + x)];
            bool same = true;
            for (int i = 0; i < 3; ++i) same = same && (ours[i] & mask) == (theirs[i] & mask);
            if (!same && differing++ == 0)
                ADD_FAILURE() << "first difference at (" << x << ", " << y << ") from the top: ours "
                              << std::to_integer<int>(ours[0]) << " " << std::to_integer<int>(ours[1]) << " "
                              << std::to_integer<int>(ours[2]) << ", ImageMagick's " << std::to_integer<int>(theirs[0])
                              << " " << std::to_integer<int>(theirs[1]) << " " << std::to_integer<int>(theirs[2]);
        }
    }
    EXPECT_EQ(differing, 0) << "pixels that differ";
}

INSTANTIATE_TEST_SUITE_P(Writers, WrittenBitmaps,
                         testing::Values(WrittenBitmap{"bmp2_24", 12, 24, 0},
                                         // 16 bits in a core header: 5-5-5, as without bit fields.
                                         WrittenBitmap{"bmp2_16", 12, 16, 0}, WrittenBitmap{"bmp2_8", 12, 8, 0},
                                         WrittenBitmap{"bmp2_4", 12, 4, 0}, WrittenBitmap{"bmp2_1", 12, 1, 0},
                                         WrittenBitmap{"bmp3_24", 40, 24, 0}, WrittenBitmap{"bmp3_32", 40, 32, 0},
                                         // Bit fields announced but never written: the pixels start where
                                         // the masks should be. ImageMagick reads it as black.
                                         WrittenBitmap{"bmp3_565", 40, 16, 3, false}, WrittenBitmap{"bmp3_8", 40, 8, 0},
                                         WrittenBitmap{"bmp3_rle8", 40, 8, 1}, WrittenBitmap{"bmp3_4", 40, 4, 0},
                                         WrittenBitmap{"bmp3_1", 40, 1, 0}, WrittenBitmap{"bmp_24", 124, 24, 0},
                                         WrittenBitmap{"bmp_32", 124, 32, 3}, WrittenBitmap{"bmp_565", 124, 16, 3},
                                         WrittenBitmap{"bmp_555", 124, 16, 3}, WrittenBitmap{"bmp_1555", 124, 16, 3},
                                         // ImageMagick widens 4-bit fields by a shift alone, so that its
                                         // white is 240; ours repeats the bits, as for every other width.
                                         WrittenBitmap{"bmp_4444", 124, 16, 3, true, 0xF0},
                                         WrittenBitmap{"bmp_8", 124, 8, 0}, WrittenBitmap{"bmp_rle8", 124, 8, 1},
                                         WrittenBitmap{"bmp_4", 124, 4, 0}, WrittenBitmap{"bmp_1", 108, 1, 0},
                                         WrittenBitmap{"bmp_gray", 108, 24, 0}, WrittenBitmap{"qt_24", 40, 24, 0},
                                         WrittenBitmap{"qt_8", 40, 8, 0}, WrittenBitmap{"qt_1", 40, 1, 0}),
                         CaseName());

}  // namespace
