// Images of each kind the converter reads, as the textures they become.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <unistd.h>

#include "Texture.h"
#include "case_name.h"
#include "converter/Convert.h"

using namespace convert;

namespace {

const std::filesystem::path kImages = SPINVIEW_TEST_IMAGES;

std::string Read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

using TRgb = std::array<std::uint8_t, 3>;
constexpr TRgb kRed{0xff, 0, 0}, kBlue{0, 0, 0xff}, kLime{0, 0xff, 0}, kBlack{0, 0, 0};

// The pixel x across and y down from the top left of a texture's rows,
// which run bottom-up.
TRgb Pixel(const TTexturePixels& texture, std::uint32_t x, std::uint32_t y) {
    const std::size_t at = ((texture.Height - 1 - y) * std::size_t{texture.Width} + x) * 3;
    return {static_cast<std::uint8_t>(texture.Rows[at]), static_cast<std::uint8_t>(texture.Rows[at + 1]),
            static_cast<std::uint8_t>(texture.Rows[at + 2])};
}

// The fixtures' 8 x 8 picture: red above blue, spot at the third pixel of
// the second row.
TRgb Picture(std::uint32_t x, std::uint32_t y, TRgb spot) {
    if (x == 2 && y == 1) return spot;
    return y < 4 ? kRed : kBlue;
}

// ImageMagick's ramp from white at the top to black at the bottom.
TRgb GreyRamp(std::uint32_t, std::uint32_t y) {
    const auto grey = static_cast<std::uint8_t>(255 * (7 - y) / 7);
    return {grey, grey, grey};
}

struct ImageKind {
    const char* name;
    const char* file;
    TRgb (*expected)(std::uint32_t x, std::uint32_t y);
    int tolerance;  // per sample, for lossy formats
};

class ImageKinds : public testing::TestWithParam<ImageKind> {};

TEST_P(ImageKinds, GiveTheirPictureAsTheyStoreIt) {
    const ImageKind& c = GetParam();
    const TTexturePixels texture = TextureFromImage(c.file, Read(kImages / c.file), 0);
    ASSERT_EQ(texture.Width, 8u);
    ASSERT_EQ(texture.Height, 8u);
    ASSERT_EQ(texture.Rows.size(), 8u * 8 * 3);
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x) {
            const TRgb actual = Pixel(texture, x, y), expected = c.expected(x, y);
            for (int i = 0; i < 3; ++i)
                ASSERT_LE(std::abs(actual[i] - expected[i]), c.tolerance) << "at " << x << ", " << y << " sample " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Texture, ImageKinds,
    testing::Values(ImageKind{"RgbPng", "rgb.png", [](auto x, auto y) { return Picture(x, y, kLime); }, 0},
                    // Alpha is dropped: what lies under none shows.
                    ImageKind{"RgbaPng", "rgba.png", [](auto x, auto y) { return Picture(x, y, kLime); }, 0},
                    ImageKind{"PalettePng", "palette.png", [](auto x, auto y) { return Picture(x, y, kLime); }, 0},
                    ImageKind{"GreyPng", "grey.png", GreyRamp, 0},
                    // 0x12f0 rounds to 0x13, not down to its high byte.
                    ImageKind{"SixteenBitPng", "rgb16.png", [](auto, auto) { return TRgb{0x13, 0x66, 0xb3}; }, 0},
                    ImageKind{"BaselineJpeg", "baseline.jpg", [](auto x, auto y) { return Picture(x, y, kLime); }, 64},
                    ImageKind{"ProgressiveJpeg", "progressive.jpg",
                              [](auto x, auto y) { return Picture(x, y, kLime); }, 64},
                    ImageKind{"Bmp", "rgb.bmp", [](auto x, auto y) { return Picture(x, y, kLime); }, 0},
                    // The GIF's transparent pixel has no colour: black.
                    ImageKind{"TransparentGif", "transparent.gif", [](auto x, auto y) { return Picture(x, y, kBlack); },
                              0}),
    CaseName());

TEST(Texture, ProgressiveJpegDecodesAsItsBaselineTwin) {
    // The same coefficients, sent in one scan or in several.
    EXPECT_EQ(TextureFromImage("p", Read(kImages / "progressive.jpg"), 0).Rows,
              TextureFromImage("b", Read(kImages / "baseline.jpg"), 0).Rows);
}

// A PNG's signature and header, claiming these sides, with no pixels.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (const std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(side >> shift);
    return png + std::string("\x08\x02\0\0\0crc!", 9);
}

struct BadImage {
    const char* name;
    std::string bytes;
    const char* reason;
};

class BadImages : public testing::TestWithParam<BadImage> {};

TEST_P(BadImages, AreRefusedWithTheReason) {
    try {
        TextureFromImage("picture.png", GetParam().bytes, 0);
        FAIL() << "read";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.File, "picture.png");
        EXPECT_STREQ(error.what(), GetParam().reason);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texture, BadImages,
    testing::Values(BadImage{"TruncatedPng", Read(kImages / "rgb.png").substr(0, 60), "Unable to read image data"},
                    BadImage{"TruncatedHeader", PngHeader(8, 8).substr(0, 20), "Unable to read image data"},
                    BadImage{"SideBeyondAnyPicture", PngHeader(70000, 1), "Unable to read image data"},
                    // Sixteen lengths of 32 codes each: 512 codes for a table of 256.
                    BadImage{"JpegHuffmanTableOverfull",
                             std::string("\xff\xd8\xff\xc4\x00\x13\x00", 7) + std::string(16, '\x20'),
                             "Unable to read image data"},
                    BadImage{"Text", "solid cube\nendsolid cube\n", "Unsupported image format"},
                    BadImage{"Ppm", Read(kImages / "rgb.ppm"), "Unsupported image format"},
                    BadImage{"Empty", "", "Unsupported image format"}),
    CaseName());

TEST(Texture, HugeClaimsFailForMemoryBeforeDecoding) {
    // 16000 x 16000 takes gigabytes; the header alone says so.
    EXPECT_THROW(TextureFromImage("huge.png", PngHeader(16000, 16000), std::uint64_t{1} << 30), std::bad_alloc);
    // The same sides in a JPEG's frame header.
    const std::string jpeg("\xff\xd8\xff\xc0\0\x11\x08\x3e\x80\x3e\x80\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 21);
    EXPECT_THROW(TextureFromImage("huge.jpg", jpeg, std::uint64_t{1} << 30), std::bad_alloc);
}

class TempImage {
public:
    explicit TempImage(const std::string& bytes) {
        std::string pattern = (std::filesystem::temp_directory_path() / "spinview-image-XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        path_ = pattern;
        ::close(fd);
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    ~TempImage() { std::filesystem::remove(path_); }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

TEST(Texture, HugeClaimIsReportedAsTheReadersMemory) {
    const TempImage image(PngHeader(16000, 16000));
    try {
        TextureBitmap(image.Path());
        FAIL() << "read";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.File, image.Path());
        EXPECT_TRUE(std::string_view(error.what()).starts_with("reading it needs more than the ")) << error.what();
    }
}

TEST(Texture, SidesAreTheNearestPowersOfTwoWithinTheDriversRange) {
    EXPECT_EQ(TextureSize(1, 1), (std::array<int, 2>{4, 4}));
    EXPECT_EQ(TextureSize(300, 700), (std::array<int, 2>{256, 512}));
    EXPECT_EQ(TextureSize(96, 100), (std::array<int, 2>{128, 128}));  // 96 lies halfway: up
    EXPECT_EQ(TextureSize(95, 256), (std::array<int, 2>{64, 256}));
    EXPECT_EQ(TextureSize(5000, 1025), (std::array<int, 2>{1024, 1024}));
}

TEST(Texture, ImageBecomesABottomUpBitmapOfThoseSides) {
    // Red above, blue below; 6 x 10 becomes 8 x 8.
    const std::string bitmap = TextureBitmap((kImages / "tall.png").string());
    ASSERT_EQ(bitmap.size(), 54u + 8 * 8 * 3);
    EXPECT_EQ(bitmap.substr(0, 2), "BM");
    EXPECT_EQ(bitmap[18], 8);
    EXPECT_EQ(bitmap[22], 8);
    // The first row stored is the bottom one, blue, as blue, green, red.
    EXPECT_EQ(bitmap.substr(54, 3), std::string("\xff\x00\x00", 3));
    EXPECT_EQ(bitmap.substr(54 + 7 * 8 * 3, 3), std::string("\x00\x00\xff", 3));
}

// FNV-1a: a digest with the same value everywhere.
std::uint64_t Digest(const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const char byte : bytes) hash = (hash ^ static_cast<std::uint8_t>(byte)) * 0x100000001b3;
    return hash;
}

TEST(Texture, ScaledPhotographIsTheSameOnEverySystem) {
    // 48 x 80 becomes 64 x 64: up across, down along. The digest was taken
    // on Linux; any other system and processor must give these bits.
    const TTexturePixels texture = TextureFromImage("photo.jpg", Read(kImages / "photo.jpg"), 0);
    ASSERT_EQ(texture.Width, 64u);
    ASSERT_EQ(texture.Height, 64u);
    EXPECT_EQ(Digest(texture.Rows), 4245924422496621103u);
}

}  // namespace
