#include <climits>
#include <gtest/gtest.h>
#include <vector>

#include "bitmap_fixture.h"
#include "texture/BitmapReader.h"

using namespace platform;

namespace {

using fixture::BitmapFile;
using fixture::Bytes;

Bytes Sequence(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::byte>(i % 251 + 1);
    return bytes;
}

struct Reading {
    std::optional<TBitmapPixels> pixels;
    int reports = 0;
};

Reading Read(const Bytes& file, std::uint64_t memoryLimit = UINT64_MAX) {
    Reading reading;
    TMemorySource source(file);
    reading.pixels = ReadBitmapPixels(source, memoryLimit, [&] { ++reading.reports; });
    return reading;
}

Bytes Result(const TBitmapPixels& pixels) { return Bytes(pixels.Data.get(), pixels.Data.get() + pixels.Size); }

// What the conversion must give: every stored triple of each padded row
// exchanged, padding and anything past the rows left alone.
Bytes Converted(Bytes area, std::int32_t width, std::int32_t height) {
    const std::size_t stride = (3 * width + 3) / 4 * 4;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t at = y * stride + 3 * x;
            if (at + 3 <= area.size()) std::swap(area[at], area[at + 2]);
        }
    return area;
}

TEST(BitmapReader, WrongSignatureIsReportedOnceAndGivesNoPixels) {
    for (const char* signature : {"MB", "BA", "bm", "\0\0"}) {
        const Reading reading = Read(BitmapFile(4, 4, Sequence(48), signature));
        EXPECT_FALSE(reading.pixels) << signature;
        EXPECT_EQ(reading.reports, 1) << signature;
    }
    const Reading good = Read(BitmapFile(4, 4, Sequence(48)));
    ASSERT_TRUE(good.pixels);
    EXPECT_EQ(good.reports, 0);
    EXPECT_EQ(good.pixels->Width, 4);
    EXPECT_EQ(good.pixels->Height, 4);
}

TEST(BitmapReader, FileShorterThanItsHeadersFailsBeforeTheSignature) {
    const Bytes full = BitmapFile(4, 4, {});
    for (const std::size_t size : {0, 1, 2, 14, 53}) {
        for (const char first : {'B', 'X'}) {
            Bytes file(full.begin(), full.begin() + size);
            if (size > 0) file[0] = static_cast<std::byte>(first);
            int reports = 0;
            TMemorySource source(file);
            try {
                ReadBitmapPixels(source, UINT64_MAX, [&] { ++reports; });
                ADD_FAILURE() << "no error for " << size << " bytes";
            } catch (const EInOutError& error) {
                EXPECT_EQ(error.Message(), "Read beyond end of file");
                EXPECT_EQ(error.ErrorCode, ioerr::ReadBeyondEnd);
            }
            EXPECT_EQ(reports, 0);
        }
    }
}

TEST(BitmapReader, HeadersAloneGiveAnEmptyPixelArea) {
    const Reading reading = Read(BitmapFile(4, 4, {}));
    ASSERT_TRUE(reading.pixels);
    EXPECT_EQ(reading.pixels->Size, 0u);
    EXPECT_FALSE(UploadImage(4, 4, reading.pixels->Size));
}

TEST(BitmapReader, FirstStoredPixelBecomesRedGreenBlue) {
    Bytes area = Sequence(48);
    area[0] = std::byte{10};
    area[1] = std::byte{20};
    area[2] = std::byte{30};
    const Reading reading = Read(BitmapFile(4, 4, area));
    ASSERT_TRUE(reading.pixels);
    const Bytes result = Result(*reading.pixels);
    EXPECT_EQ(Bytes(result.begin(), result.begin() + 3), (Bytes{std::byte{30}, std::byte{20}, std::byte{10}}));
}

TEST(BitmapReader, WidthsDivisibleByFourAreConvertedAsOneDenseRunOfTriples) {
    for (const auto& [width, height] : {std::pair{4, 4}, {8, 3}, {256, 2}}) {
        const Bytes area = Sequence(3 * width * height);
        Bytes dense = area;
        for (std::size_t i = 0; i + 3 <= dense.size(); i += 3) std::swap(dense[i], dense[i + 2]);
        const Reading reading = Read(BitmapFile(width, height, area));
        ASSERT_TRUE(reading.pixels);
        EXPECT_EQ(Result(*reading.pixels), dense) << width << "x" << height;
    }
}

TEST(BitmapReader, PaddedRowsAreConvertedRowByRow) {
    for (const std::int32_t width : {1, 2, 3, 5, 7}) {
        const std::int32_t height = 3;
        const std::size_t stride = (3 * width + 3) / 4 * 4;
        const Bytes area = Sequence(stride * height);
        const Reading reading = Read(BitmapFile(width, height, area));
        ASSERT_TRUE(reading.pixels);
        const Bytes result = Result(*reading.pixels);
        EXPECT_EQ(result, Converted(area, width, height)) << "width " << width;
        // Spot check beside the model: the last pixel of the top row.
        const std::size_t last = (height - 1) * stride + 3 * (width - 1);
        EXPECT_EQ(result[last], area[last + 2]) << "width " << width;
        EXPECT_EQ(result[last + 2], area[last]) << "width " << width;
        EXPECT_TRUE(UploadImage(width, height, reading.pixels->Size)) << "width " << width;
    }
}

TEST(BitmapReader, ThirtyTwoBitPixelsAreTakenForTriples) {
    // 4 x 2 pixels of 4 bytes: the first 24 bytes are exchanged as triples,
    // the rest of the area is left as stored.
    const Bytes area = Sequence(32);
    const Reading reading = Read(BitmapFile(4, 2, area, "BM", 32));
    ASSERT_TRUE(reading.pixels);
    const Bytes result = Result(*reading.pixels);
    Bytes expected = area;
    for (std::size_t i = 0; i < 24; i += 3) std::swap(expected[i], expected[i + 2]);
    EXPECT_EQ(result, expected);
    EXPECT_TRUE(UploadImage(4, 2, reading.pixels->Size));
}

TEST(BitmapReader, TruncatedPixelAreaIsConvertedUpToItsEndAndNotUploaded) {
    for (const auto& [width, height, size] : {std::tuple{4, 4, 20}, {3, 4, 29}, {5, 2, 17}, {256, 256, 1000}}) {
        const Bytes area = Sequence(size);
        const Reading reading = Read(BitmapFile(width, height, area));
        ASSERT_TRUE(reading.pixels);
        EXPECT_EQ(reading.pixels->Size, static_cast<std::size_t>(size));
        EXPECT_EQ(Result(*reading.pixels), Converted(area, width, height)) << width << "x" << height;
        EXPECT_FALSE(UploadImage(width, height, reading.pixels->Size)) << width << "x" << height;
    }
}

TEST(BitmapReader, BadDimensionsLeaveThePixelsAloneAndGiveNoImage) {
    const Bytes area = Sequence(48);
    for (const auto& [width, height] : {std::pair{0, 4}, {4, 0}, {-4, 4}, {4, -4}, {-4, -4}, {INT_MIN, INT_MIN},
                                        {INT_MAX, INT_MAX}, {INT_MAX, 1}, {1, INT_MAX}, {32768, 32768}}) {
        const Reading reading = Read(BitmapFile(width, height, area));
        ASSERT_TRUE(reading.pixels);
        EXPECT_EQ(reading.pixels->Width, width);
        EXPECT_EQ(reading.pixels->Height, height);
        // The allocation follows the file, never the header.
        EXPECT_EQ(reading.pixels->Size, area.size());
        if (width <= 0 || height <= 0) {
            EXPECT_EQ(Result(*reading.pixels), area) << width << "x" << height;
        }
        EXPECT_FALSE(UploadImage(width, height, reading.pixels->Size)) << width << "x" << height;
    }
}

TEST(BitmapReader, PixelAreaBeyondTheMemoryLimitIsOutOfMemory) {
    const Bytes file = BitmapFile(4, 4, Sequence(48));
    EXPECT_TRUE(Read(file, 48).pixels);
    try {
        Read(file, 47);
        ADD_FAILURE() << "no error";
    } catch (const EOutOfMemory& error) {
        EXPECT_EQ(error.Message(), "Out of memory");
    }
}

TEST(BitmapReader, MissingFileIsAnInOutError) {
    try {
        LoadBitmapPixels("no-such-bitmap.bmp", [] {});
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& error) {
        EXPECT_EQ(error.Message(), "File not found");
    }
}

TEST(UploadImage, NeedsEveryPaddedRowInTheBuffer) {
    struct Case {
        std::int32_t width, height;
        std::size_t size;
        bool image;
    };
    for (const Case& c : {Case{4, 4, 48, true}, {4, 4, 47, false}, {5, 2, 32, true}, {5, 2, 31, false},
                          {3, 1, 12, true}, {3, 1, 9, false}, {1, 1, 4, true}, {1, 1, 3, false},
                          {256, 256, 196608, true}, {INT_MAX, 2, std::size_t{1} << 20, false}}) {
        const std::optional<TUploadImage> image = UploadImage(c.width, c.height, c.size);
        EXPECT_EQ(image.has_value(), c.image) << c.width << "x" << c.height << " in " << c.size;
        if (image) {
            EXPECT_EQ(image->Width, c.width);
            EXPECT_EQ(image->Height, c.height);
        }
    }
}

}  // namespace
