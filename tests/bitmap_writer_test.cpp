// The bitmap writer of the asset tools and the converter, read back by the
// viewer's own bitmap reader.
#include <cstdint>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

#include "texture/BitmapReader.h"
#include "texture/BitmapWriter.h"

namespace {

// Since 7 is odd, the values repeat only after 256 bytes: the 45 bytes of the widest image here
// all differ, so a swapped channel or a row read at a wrong offset cannot pass.
std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    return bytes;
}

TEST(BitmapWriter, WhatItWritesTheViewerReadsBackRowByRow) {
    // 4 pixels a row need no padding, 5 need one byte in each row.
    for (const std::uint32_t width : {4u, 5u}) {
        const std::vector<std::uint8_t> rgb = Pattern(width * 3 * 3);
        const std::string file = Bitmap24(width, 3, rgb);
        // Rounds a row of three-byte pixels up to a multiple of four: 12 bytes stay 12, 15 become
        // 16. The files are thus 54 + 36 = 90 and 54 + 48 = 102 bytes long.
        const std::size_t stride = (width * 3 + 3) / 4 * 4;
        ASSERT_EQ(file.size(), 54 + stride * 3);
        platform::TMemorySource source(file);
        const auto pixels = ReadBitmapPixels(source, UINT64_MAX);
        ASSERT_TRUE(pixels) << pixels.Declined().Reason;
        EXPECT_EQ(pixels->Width, static_cast<std::int32_t>(width));
        EXPECT_EQ(pixels->Height, 3);
        ASSERT_EQ(pixels->Size, stride * 3);
        for (std::size_t y = 0; y < 3; ++y)
            for (std::size_t x = 0; x < width * 3; ++x)
                EXPECT_EQ(static_cast<std::uint8_t>(pixels->Data[y * stride + x]), rgb[y * width * 3 + x])
                    << "width " << width << ", row " << y << ", byte " << x;
    }
}

TEST(BitmapWriter, RefusesSizesItCannotWrite) {
    EXPECT_THROW(Bitmap24(0, 4, {}), std::invalid_argument);
    // 120,000 bytes are just what 40,000 x 1 pixels take, so it is the size that is refused; the
    // next case is one byte short of 4 x 4 x 3 = 48.
    EXPECT_THROW(Bitmap24(40000, 1, std::vector<std::uint8_t>(120000)), std::invalid_argument);
    EXPECT_THROW(Bitmap24(4, 4, std::vector<std::uint8_t>(47)), std::invalid_argument);
}

}  // namespace
