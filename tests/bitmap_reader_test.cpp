/*
 * Checks the bitmap reader from the bytes of a file to the pixels offered for upload, and the
 * reasons it gives for refusing one. Files are built in memory and passed through Read, which
 * returns a Reading with either pixels or a reason; short headers and exceeded memory limits
 * surface as exceptions instead. Uncompressed 24-bit bottom-up files with pixels at 54 are taken
 * as they stand, even when truncated, with red and blue exchanged. Other kinds are decoded to
 * padded bottom-up rows or declined, as two tables of named cases spell out.
 */
#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "bitmap_fixture.h"
#include "case_name.h"
#include "fails_with.h"
#include "texture/BitmapReader.h"

using namespace platform;

namespace {

using fixture::BitmapFile;
using fixture::Bytes;

// Values run from 1 to 251 and start over, so no byte is 0 and a byte left unwritten shows. 251
// shares no factor with 3 or 4, so the pattern does not fall into step with pixels or padded rows,
// and a triple taken from the wrong place is noticed.
Bytes Sequence(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::byte>(i % 251 + 1);
    return bytes;
}

// What one run of the reader left behind: pixels on success, otherwise the reason and whether the
// signature was to blame. The defaults claim neither, so a test can check that the other side
// stayed unset.
struct Reading {
    std::optional<TBitmapPixels> pixels;  // none where declined
    const char* declined = nullptr;
    bool noSignature = false;
};

// The default limit is the largest there is, so only tests that pass their own can run out of
// memory by it. Exceptions pass through to the caller, which is what the FailsWith tests rely on.
Reading Read(const Bytes& file, std::uint64_t memoryLimit = UINT64_MAX) {
    TMemorySource source(file);
    TOrDeclined<TBitmapPixels> result = ReadBitmapPixels(source, memoryLimit);
    Reading reading;
    if (result) {
        reading.pixels = std::move(*result);
    } else {
        reading.declined = result.Declined().Reason;
        reading.noSignature = result.Declined().NoSignature;
    }
    return reading;
}

// Copies by Size and not by the dimensions, so it also works for an area shorter than its rows or
// with no countable rows at all.
Bytes Result(const TBitmapPixels& pixels) { return Bytes(pixels.Data.get(), pixels.Data.get() + pixels.Size); }

// What the conversion must give: every stored triple of each padded row
// exchanged, padding and anything past the rows left alone.
Bytes Converted(Bytes area, std::int32_t width, std::int32_t height) {
    // The same rounding as in the fixture: 3 pixels take 9 bytes and a stride of 12, leaving 3
    // bytes of padding that must come through unchanged.
    const std::size_t stride = (3 * width + 3) / 4 * 4;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t at = y * stride + 3 * x;
            // A triple cut by the end of the area stays as stored. With 4 x 4 pixels in 20 bytes,
            // the one at 18 would need byte 20, so bytes 18 and 19 are not exchanged.
            if (at + 3 <= area.size()) std::swap(area[at], area[at + 2]);
        }
    return area;
}

TEST(BitmapReader, WrongSignatureIsDeclinedAsNoBitmapAndGivesNoPixels) {
    // The letters swapped, only the second one wrong, both in lower case, and two zero bytes: both
    // bytes have to match exactly.
    for (const char* signature : {"MB", "BA", "bm", "\0\0"}) {
        const Reading reading = Read(BitmapFile(4, 4, Sequence(48), signature));
        EXPECT_FALSE(reading.pixels) << signature;
        EXPECT_TRUE(reading.noSignature) << signature;
    }
    // The same file with its proper signature is accepted, so the refusals above come from the
    // signature and nothing else in it.
    const Reading good = Read(BitmapFile(4, 4, Sequence(48)));
    ASSERT_TRUE(good.pixels);
    EXPECT_FALSE(good.noSignature);
    EXPECT_EQ(good.pixels->Width, 4);
    EXPECT_EQ(good.pixels->Height, 4);
}

TEST(BitmapReader, FileShorterThanItsHeadersFailsBeforeTheSignature) {
    const Bytes full = BitmapFile(4, 4, {});
    // Nothing, half a signature, the signature alone, the file header alone, and one byte less
    // than both headers together.
    for (const std::size_t size : {0, 1, 2, 14, 53}) {
        // With 'X' the signature is wrong as well, yet the same error is expected: the reader must
        // have all 54 bytes before it judges the first two.
        for (const char first : {'B', 'X'}) {
            Bytes file(full.begin(), full.begin() + size);
            // An empty file has no first byte to replace.
            if (size > 0) file[0] = static_cast<std::byte>(first);
            TMemorySource source(file);
            EXPECT_TRUE(FailsWith(
                "Read beyond end of file", [&] { ReadBitmapPixels(source, UINT64_MAX); }, ioerr::ReadBeyondEnd))
                << size << " bytes";
        }
    }
}

// A missing pixel area is no error to the reader for this kind of file. The 4 x 4 image would need
// 48 bytes, so it is UploadImage that turns the empty buffer away.
TEST(BitmapReader, HeadersAloneGiveAnEmptyPixelArea) {
    const Reading reading = Read(BitmapFile(4, 4, {}));
    ASSERT_TRUE(reading.pixels);
    EXPECT_EQ(reading.pixels->Size, 0u);
    EXPECT_FALSE(UploadImage(4, 4, reading.pixels->Size));
}

// A fixed example that does not depend on the Converted model: 10, 20, 30 are stored as blue,
// green, red and must come out as 30, 20, 10.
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

// A width divisible by 4 gives rows of 3 * width bytes that need no padding, such as 12 for 4
// pixels or 24 for 8. The whole area is then one run of triples, and the expected bytes can be
// made without any stride.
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
    // Between them these widths need each possible padding: 1 byte for 1 and 5 pixels, 2 for 2
    // pixels, 3 for 3 and 7.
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
        // For width 5 the stride is 16, so last is 2 * 16 + 3 * 4 = 44: bytes 44 and 46 change
        // places and byte 47 is padding. Rows are stored bottom-up, which makes the last one the
        // top.
        EXPECT_EQ(result[last], area[last + 2]) << "width " << width;
        EXPECT_EQ(result[last + 2], area[last]) << "width " << width;
        EXPECT_TRUE(UploadImage(width, height, reading.pixels->Size)) << "width " << width;
    }
}

TEST(BitmapReader, TruncatedPixelAreaIsConvertedUpToItsEndAndNotUploaded) {
    // Each size ends inside a triple: 20 bytes leave two of the pixel at 18, 29 leave two of the
    // one at 27, 17 leave one of the second row's first, and 1000 leave one after row 1's 77 whole
    // pixels.
    for (const auto& [width, height, size] : {std::tuple{4, 4, 20}, {3, 4, 29}, {5, 2, 17}, {256, 256, 1000}}) {
        const Bytes area = Sequence(size);
        const Reading reading = Read(BitmapFile(width, height, area));
        ASSERT_TRUE(reading.pixels);
        // Size tells what the file held and not what the dimensions call for; UploadImage depends
        // on that difference to refuse the image below.
        EXPECT_EQ(reading.pixels->Size, static_cast<std::size_t>(size));
        EXPECT_EQ(Result(*reading.pixels), Converted(area, width, height)) << width << "x" << height;
        EXPECT_FALSE(UploadImage(width, height, reading.pixels->Size)) << width << "x" << height;
    }
}

TEST(BitmapReader, BadDimensionsGiveNoImage) {
    const Bytes area = Sequence(48);
    // Zeros, negative values, and products too large for an int: 32768 x 32768 pixels already need
    // 3 * 2^30 bytes. The file still carries only 48 bytes of pixels, so nothing here may be
    // allocated by the claimed size.
    for (const auto& [width, height] : {std::pair{0, 4}, {4, 0}, {-4, 4}, {0, -4}, {-4, -4}, {INT_MIN, INT_MIN},
                                        {INT_MAX, INT_MAX}, {INT_MAX, 1}, {1, INT_MAX}, {32768, 32768}}) {
        const Reading reading = Read(BitmapFile(width, height, area));
        if (height >= 0) {
            ASSERT_TRUE(reading.pixels);
            // Bottom-up: taken as it stands, the pixels left alone where no
            // row can be counted, the allocation following the file.
            EXPECT_EQ(reading.pixels->Width, width);
            EXPECT_EQ(reading.pixels->Height, height);
            EXPECT_EQ(reading.pixels->Size, area.size());
            // For the huge positive sizes only the size and the refused upload are checked. The
            // Converted model could not serve for a width of INT_MAX, as its 3 * width would
            // overflow an int.
            if (width <= 0 || height <= 0) {
                EXPECT_EQ(Result(*reading.pixels), area) << width << "x" << height;
            }
        } else {
            // Top-down rows are decoded, and these are declined.
            EXPECT_NE(reading.declined, nullptr) << width << "x" << height;
            EXPECT_FALSE(reading.pixels) << width << "x" << height;
            // There are no pixels to read below this point for a declined file.
            continue;
        }
        // Dimensions accepted by the reader are still stopped here, before anything takes them for
        // the extent of the buffer.
        EXPECT_FALSE(UploadImage(reading.pixels->Width, reading.pixels->Height, reading.pixels->Size))
            << width << "x" << height;
    }
}

TEST(BitmapReader, PixelAreaBeyondTheMemoryLimitIsOutOfMemory) {
    const Bytes file = BitmapFile(4, 4, Sequence(48));
    // The limit is inclusive and counts the pixel area alone: 48 bytes pass although the file has
    // 102.
    EXPECT_TRUE(Read(file, 48).pixels);
    EXPECT_TRUE(FailsWith<EOutOfMemory>("Out of memory", [&] { Read(file, 47); }));
}

TEST(BitmapReader, MissingFileIsAnInOutError) {
    // LoadBitmapPixels opens a file by name, so this relies on the working directory holding none
    // of that name.
    EXPECT_TRUE(FailsWith("File not found", [] { LoadBitmapPixels("no-such-bitmap.bmp"); }));
}

TEST(BitmapReader, HeaderSizeIsNotLookedAtForTheKindTakenAsItStands) {
    // 24 bits, uncompressed, bottom-up, pixels at 54: taken as it stands
    // whatever size its header claims, the whole rest of the file its area.
    Bytes file = BitmapFile(4, 1, Sequence(12));
    // A header of 124 bytes would end at 138, beyond the file's 66 bytes and well past the pixels
    // at 54. A reader that trusted the field would decline the file.
    fixture::Put(file, 14, 124, 4);
    const Reading reading = Read(file);
    ASSERT_TRUE(reading.pixels) << reading.declined;
    EXPECT_EQ(reading.pixels->Size, 12u);
    EXPECT_EQ(Result(*reading.pixels), Converted(Sequence(12), 4, 1));
}

// Rows of a decoded image, bottom-up, each pixel as "rrggbb".
std::vector<std::string> Rows(const TBitmapPixels& pixels) {
    std::vector<std::string> rows;
    // Widened before multiplying, so that 3 * width is not computed in an int.
    const std::size_t stride = (3 * static_cast<std::size_t>(pixels.Width) + 3) / 4 * 4;
    for (std::int32_t y = 0; y < pixels.Height; ++y) {
        std::string row;
        for (std::int32_t x = 0; x < pixels.Width; ++x) {
            // Six digits and the terminating zero take 7 bytes.
            char rgb[8];
            // The data is already red, green, blue here, so the bytes print in the order they lie.
            // The index needs every padded row to be in the buffer, which the callers check first.
            const std::byte* p = &pixels.Data[y * stride + 3 * x];
            std::snprintf(rgb, sizeof rgb, "%02x%02x%02x", std::to_integer<int>(p[0]), std::to_integer<int>(p[1]),
                          std::to_integer<int>(p[2]));
            row += (x > 0 ? " " : "") + std::string(rgb);
        }
        rows.push_back(row);
    }
    return rows;
}

using fixture::ByteList;
using fixture::Kind;
using fixture::KindFile;

// Entries 0 to 3, stored blue, green, red and a spare byte:
// 000064, ff0000, 00ff00, 0000ff.
const Bytes kPalette4 = ByteList({0x64, 0, 0, 0, 0, 0, 0xff, 0, 0, 0xff, 0, 0, 0xff, 0, 0, 0});

// Compression 1 is run lengths of 8-bit indices and 2 of 4-bit ones, so only these two bit counts
// make a consistent file; the case that mixes them sets its fields itself. The palette has four
// entries, and the data of the cases uses indices 0 to 3.
Kind RunLengths(std::uint16_t bitCount, std::int32_t width, std::int32_t height) {
    return {.width = width,
            .height = height,
            .bitCount = bitCount,
            .compression = bitCount == 8 ? 1u : 2u,
            .palette = kPalette4};
}

// Compression 3 announces bit fields, given in the order red, green, blue and, with a 56-byte
// header, alpha. A 40-byte header has no room for the masks, which then follow it; the longer ones
// contain them.
Kind Masked(std::uint16_t bitCount, std::int32_t width, std::vector<std::uint32_t> masks,
            std::uint32_t headerBytes = 40) {
    return {.headerBytes = headerBytes, .width = width, .bitCount = bitCount, .compression = 3, .masks = masks};
}

// The name becomes part of the test's name through CaseName, and the rows are compared as text, so
// a failure prints the colours that differ.
struct DecodedCase {
    const char* name;
    Bytes file;
    std::vector<std::string> rows;  // bottom-up
};

class DecodedBitmaps : public testing::TestWithParam<DecodedCase> {};

TEST_P(DecodedBitmaps, GiveTheirPixelsAsRedGreenBlueRowsBottomUp) {
    const Reading reading = Read(GetParam().file);
    ASSERT_TRUE(reading.pixels) << reading.declined;
    // This has to stop the test rather than just note a failure: Rows walks the full width and
    // height and would read past a buffer that is too short.
    ASSERT_TRUE(UploadImage(reading.pixels->Width, reading.pixels->Height, reading.pixels->Size));
    EXPECT_EQ(Rows(*reading.pixels), GetParam().rows);
}

// Two cases worked through. In Rle8MoveRightAndUpSkipsPixelsThatKeepEntry0, one pixel of entry 1
// leaves the position at x 1 of row 0; the move by 2 and 1 leads to x 3 of row 1, which gets entry
// 2, and after the end of line four pixels of entry 3 fill row 2. In BitFieldsOfOddWidths the
// second pixel is 0x9001: red 100 repeats to 10010010, 92; green 1000000 to 10000001, 81; blue
// 000001 to 00000100, 04.
INSTANTIATE_TEST_SUITE_P(
    BitmapReader, DecodedBitmaps,
    testing::Values(
        DecodedCase{"Rle4RunsAbsoluteRunsMovesAndEndsOfLine",
                    KindFile(RunLengths(4, 6, 3), ByteList({0x04, 0x12, 0x00, 0x00,              // 1 2 1 2, end of line
                                                            0x00, 0x03, 0x31, 0x20, 0x02, 0x33,  // 3 1 2, then 3 3
                                                            0x00, 0x00,                          // end of line
                                                            0x00, 0x02, 0x02, 0x00,              // two to the right
                                                            0x00, 0x05, 0x12, 0x31, 0x20, 0x00,  // 1 2 3 1 (2 dropped)
                                                            0x00, 0x01})),                       // end of bitmap
                    {"ff0000 00ff00 ff0000 00ff00 000064 000064", "0000ff ff0000 00ff00 0000ff 0000ff 000064",
                     "000064 000064 ff0000 00ff00 0000ff ff0000"}},
        DecodedCase{"Rle8MoveRightAndUpSkipsPixelsThatKeepEntry0",
                    KindFile(RunLengths(8, 4, 3), ByteList({0x01, 0x01, 0x00, 0x02, 0x02, 0x01, 0x01, 0x02, 0x00, 0x00,
                                                            0x04, 0x03, 0x00, 0x01})),
                    {"ff0000 000064 000064 000064", "000064 000064 000064 00ff00", "0000ff 0000ff 0000ff 0000ff"}},
        DecodedCase{"Rle8OddAbsoluteRunIsPaddedAndARunPastTheRowIsCut",
                    KindFile(RunLengths(8, 3, 2),
                             ByteList({0x00, 0x03, 0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x05, 0x02, 0x00, 0x01})),
                    {"ff0000 00ff00 0000ff", "00ff00 00ff00 00ff00"}},
        DecodedCase{"Rle8EndOfBitmapLeavesTheRestAtEntry0",
                    KindFile(RunLengths(8, 2, 2), ByteList({0x01, 0x01, 0x00, 0x01})),
                    {"ff0000 000064", "000064 000064"}},
        DecodedCase{"Rle8EndsWithoutItsEndCodeOnceEveryRowIsPassed",
                    KindFile(RunLengths(8, 2, 1), ByteList({0x02, 0x03, 0x00, 0x00})),
                    {"0000ff 0000ff"}},
        // 3, 7 and 6 bits: each widened by repeating its bits.
        DecodedCase{"BitFieldsOfOddWidths",
                    KindFile(Masked(16, 3, {0xE000, 0x1FC0, 0x003F}), ByteList({0xFF, 0xFF, 0x01, 0x90, 0, 0, 0, 0})),
                    {"ffffff 928104 000000"}},
        DecodedCase{"BitFieldsWiderThan8BitsGiveTheirTop8",
                    KindFile(Masked(32, 1, {0x3FF00000, 0x000FFC00, 0x000003FF}), ByteList({0xFF, 0x00, 0xF8, 0x3F})),
                    {"ff803f"}},
        DecodedCase{"AnEmptyBitFieldGivesAColourOf0",
                    KindFile(Masked(16, 1, {0x7C00, 0x03E0, 0}), ByteList({0xFF, 0x7F, 0, 0})),
                    {"ffff00"}},
        DecodedCase{"BitFieldsInsideA52ByteHeader",
                    KindFile(Masked(16, 2, {0xF800, 0x07E0, 0x001F}, 52), ByteList({0x00, 0xF8, 0xE0, 0x07})),
                    {"ff0000 00ff00"}},
        DecodedCase{
            "BitFieldsInsideA56ByteHeaderWithAlpha",
            KindFile(Masked(32, 1, {0xFF, 0xFF00, 0xFF0000, 0xFF000000}, 56), ByteList({0x11, 0x22, 0x33, 0x44})),
            {"112233"}},
        DecodedCase{"ThirtyTwoBitsWithoutBitFieldsAreBlueGreenRedAndASpareByte",
                    KindFile({.width = 2, .bitCount = 32}, ByteList({0x10, 0x20, 0x30, 0x99, 0x40, 0x50, 0x60, 0x99})),
                    {"302010 605040"}},
        DecodedCase{"SixteenBitsWithoutBitFieldsAre555",
                    KindFile({.width = 2, .bitCount = 16}, ByteList({0x00, 0x7C, 0x1F, 0x00})),
                    {"ff0000 0000ff"}},
        // Indices past the palette take its entry 0, whether the palette is
        // short for want of room before the pixels or by its own count.
        DecodedCase{"PaletteWithLessRoomThanItsBitCount",
                    KindFile({.width = 4, .bitCount = 4, .palette = Bytes(kPalette4.begin(), kPalette4.begin() + 8)},
                             ByteList({0x01, 0x23, 0, 0})),
                    {"000064 ff0000 000064 000064"}},
        DecodedCase{
            "PaletteWithFewerColoursThanItsBitCount",
            KindFile({.width = 4, .bitCount = 8, .colorsUsed = 2, .palette = kPalette4}, ByteList({0, 1, 2, 3})),
            {"000064 ff0000 000064 000064"}},
        // (Pixels at 50, so that the file has the 54 bytes every file needs.)
        DecodedCase{"CoreHeaderWithItsThreeBytePalette",
                    KindFile({.headerBytes = 12,
                              .width = 3,
                              .bitCount = 1,
                              .palette = ByteList({1, 2, 3, 4, 5, 6}),
                              .pixelOffset = 50},
                             ByteList({0xA0, 0, 0, 0})),
                    {"060504 030201 060504"}},
        DecodedCase{"TopDownRowsAreTurnedBottomUp",
                    KindFile({.width = 2, .height = -2}, ByteList({1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0})),
                    {"090807 0c0b0a", "030201 060504"}},
        DecodedCase{"PixelsStartWhereTheHeaderSays",
                    KindFile({.width = 1, .pixelOffset = 60}, ByteList({1, 2, 3, 0})),
                    {"030201"}},
        DecodedCase{"LastRowMayLackItsPadding",
                    KindFile({.width = 1, .height = -2}, ByteList({1, 2, 3, 0, 4, 5, 6})),
                    {"060504", "030201"}}),
    CaseName());

// The reason is the reader's whole text, so each case also shows which of its checks stopped the
// file, not merely that one did.
struct DeclinedCase {
    const char* name;
    Bytes file;
    const char* reason;
};

class DeclinedBitmaps : public testing::TestWithParam<DeclinedCase> {};

TEST_P(DeclinedBitmaps, GiveNoImageAndSayWhy) {
    const Reading reading = Read(GetParam().file);
    // These files do begin with BM: being no bitmap and being one that cannot be decoded must stay
    // distinguishable to the caller.
    EXPECT_FALSE(reading.noSignature);
    ASSERT_NE(reading.declined, nullptr);
    EXPECT_STREQ(reading.declined, GetParam().reason);
    EXPECT_FALSE(reading.pixels);
}

// Compared letter for letter with the reader's text, so a change of wording there has to be made
// here as well.
const char* const kUnknownKind = "the bit count or compression is not one the reader decodes";

// Takes a copy and cuts it. HeaderCutShort keeps 100 of the 138 bytes its headers call for,
// BitFieldsCutShort 60 of 66; both keep at least 54, since a shorter file raises an error instead
// of being declined.
Bytes FirstBytes(Bytes file, std::size_t size) {
    file.resize(size);
    return file;
}

// Overwrites one 4-byte field of a finished file, for a value that contradicts the rest: offset 10
// is where the pixels start, and 10000 lies far beyond the end.
Bytes WithField(Bytes file, std::size_t at, std::uint32_t value) {
    fixture::Put(file, at, value, 4);
    return file;
}

// The sizes sit just past what is accepted. PixelsCutShort has 63 of 4 * 4 * 4 = 64 bytes;
// TopDownPixelsCutShort has 13, where a row of 8 and a last one of 6 without padding need 14. Of
// the masks, 0xF800 and 0x0FE0 share bit 11, 0x05E0 lacks bit 9 between bits 8 and 10, and
// 0x1F0000 lies above a 16-bit pixel. INT_MIN is too tall because its positive counterpart does
// not fit in an int. The absolute run of 8 four-bit pixels needs 4 bytes and gets 2.
INSTANTIATE_TEST_SUITE_P(
    BitmapReader, DeclinedBitmaps,
    testing::Values(
        DeclinedCase{"JpegInside", KindFile({.bitCount = 0, .compression = 4}, Bytes(16)), kUnknownKind},
        DeclinedCase{"PngInside", KindFile({.bitCount = 0, .compression = 5}, Bytes(16)), kUnknownKind},
        DeclinedCase{"UnknownCompression", KindFile({.bitCount = 8, .compression = 9, .palette = kPalette4}, Bytes(4)),
                     kUnknownKind},
        DeclinedCase{"TwoBitsAPixel", KindFile({.bitCount = 2, .palette = kPalette4}, Bytes(4)), kUnknownKind},
        DeclinedCase{"Rle8OfFourBits", KindFile({.bitCount = 4, .compression = 1, .palette = kPalette4}, Bytes(4)),
                     kUnknownKind},
        DeclinedCase{"BitFieldsOf24Bits", KindFile(Masked(24, 1, {0xFF0000, 0xFF00, 0xFF}), Bytes(4)), kUnknownKind},
        DeclinedCase{"OsTwoVersionTwoHeader", KindFile({.headerBytes = 64}, Bytes(4)),
                     "the information header has an unknown size"},
        DeclinedCase{"HeaderCutShort", FirstBytes(KindFile({.headerBytes = 124}, {}), 100),
                     "the information header is cut short"},
        DeclinedCase{"BitFieldsCutShort", FirstBytes(KindFile(Masked(16, 1, {0xF800, 0x7E0, 0x1F}), {}), 60),
                     "the bit fields are cut short"},
        // ImageMagick's BMP3 writer at 16 bits: bit fields announced, none written.
        DeclinedCase{"BitFieldsWhereThePixelsStart",
                     KindFile({.bitCount = 16, .compression = 3, .pixelOffset = 54}, Bytes(16)),
                     "the pixel data starts inside the headers"},
        DeclinedCase{"PixelsInsideTheHeader", KindFile({.headerBytes = 124, .pixelOffset = 100}, Bytes(4)),
                     "the pixel data starts inside the headers"},
        DeclinedCase{"PixelsBeyondTheEnd", WithField(KindFile({}, Bytes(4)), 10, 10000),
                     "the pixel data starts beyond the end of the file"},
        DeclinedCase{"PixelsCutShort", KindFile({.width = 4, .height = 4, .bitCount = 32}, Bytes(63)),
                     "the pixel data is cut short"},
        DeclinedCase{"TopDownPixelsCutShort", KindFile({.width = 2, .height = -2}, Bytes(13)),
                     "the pixel data is cut short"},
        DeclinedCase{"PaletteWithoutEntries", KindFile({.bitCount = 8}, Bytes(4)), "the palette is empty"},
        DeclinedCase{"ZeroWidth", KindFile({.width = 0, .height = -1}, Bytes(4)), "the image has no pixels"},
        DeclinedCase{"TallerThanAHeightCanSay", KindFile({.height = INT_MIN}, Bytes(4)), "the image is too tall"},
        DeclinedCase{"EmptyBitFields", KindFile(Masked(16, 1, {0, 0, 0}), Bytes(4)), "the bit fields hold no colour"},
        DeclinedCase{"OverlappingBitFields", KindFile(Masked(16, 1, {0xF800, 0x0FE0, 0x1F}), Bytes(4)),
                     "the bit fields overlap"},
        DeclinedCase{"BitFieldWithAGap", KindFile(Masked(16, 1, {0xF000, 0x05E0, 0x1F}), Bytes(4)),
                     "a bit field is not one run of bits"},
        DeclinedCase{"BitFieldOutsideThePixel", KindFile(Masked(16, 1, {0x1F0000, 0x07E0, 0x1F}), Bytes(4)),
                     "a bit field lies outside the pixel"},
        DeclinedCase{"CompressedTopDown", KindFile(RunLengths(8, 1, -1), ByteList({1, 1, 0, 1})),
                     "compressed rows cannot be stored top-down"},
        DeclinedCase{"CompressedDataEndingInsideTheImage", KindFile(RunLengths(8, 2, 2), ByteList({2, 1, 0, 0, 2, 1})),
                     "the compressed data is cut short"},
        DeclinedCase{"CompressedAbsoluteRunCutShort", KindFile(RunLengths(4, 8, 1), ByteList({0, 8, 0x12, 0x34})),
                     "the compressed data is cut short"},
        DeclinedCase{"CompressedMoveCutShort", KindFile(RunLengths(8, 8, 1), ByteList({0, 2, 1})),
                     "the compressed data is cut short"},
        // A few bytes of moves claiming 30000 x 30000.
        DeclinedCase{"CompressedDataClaimingAHugeImage",
                     KindFile(RunLengths(8, 30000, 30000), ByteList({0, 2, 255, 255, 0, 2, 255, 255, 0, 1})),
                     "the compressed data is too short for an image this large"}),
    CaseName());

TEST(BitmapReader, CompressedImagesAreBoundedByWhatTheirDataCanPaint) {
    // 2 bytes of data paint at most 255 pixels: an image of 256 of them
    // is all entry 0 after the end code, one of 257 is declined.
    for (const auto& [width, height, decoded] : {std::tuple{16, 16, true}, {257, 1, false}, {1, 257, false}}) {
        // The data is only the end code, so whatever is decoded comes from the initial fill with
        // entry 0.
        const Reading reading = Read(KindFile(RunLengths(8, width, height), ByteList({0, 1})));
        // 257 pixels are refused both as one row and as one column: the bound is on the product of
        // the sides, not on either of them.
        EXPECT_EQ(reading.pixels.has_value(), decoded) << width << "x" << height;
        if (decoded) {
            std::string row = "000064";
            for (int x = 1; x < width; ++x) row += " 000064";
            EXPECT_EQ(Rows(*reading.pixels), std::vector<std::string>(height, row));
        }
    }
}

TEST(BitmapReader, FileAndDecodedImageTogetherBeyondTheMemoryLimitAreOutOfMemory) {
    // 118 bytes of file decode to 4 rows of 12 bytes.
    const Bytes file = KindFile({.width = 4, .height = 4, .bitCount = 32}, Sequence(64));
    // 54 bytes of headers and 64 of pixels. The limits below are built on this sum, so the test
    // stops if the fixture lays the file out differently.
    ASSERT_EQ(file.size(), 118u);
    // A decoded kind counts the file and the new image together, 118 + 48 = 166 bytes, and 166 is
    // still enough while 165 is not. For the kind taken as it stands, the area alone counts.
    const Reading reading = Read(file, 118 + 48);
    ASSERT_TRUE(reading.pixels);
    EXPECT_EQ(reading.pixels->Size, 48u);
    EXPECT_THROW(Read(file, 118 + 47), EOutOfMemory);
}

TEST(UploadImage, NeedsEveryPaddedRowInTheBuffer) {
    struct Case {
        std::int32_t width, height;
        std::size_t size;
        bool image;
    };
    // Sizes come in pairs around the limit: 5 x 2 needs two rows of 16, so 32 passes and 31 does
    // not. Padding counts even in the last row, so 3 x 1 is refused with 9 bytes although they
    // hold all its pixels. A row of INT_MAX pixels takes over 6 * 10^9 bytes, more than 32 bits
    // can count, so a wrapped product must not let it through.
    for (const Case& c : {Case{4, 4, 48, true},
                          {4, 4, 47, false},
                          {5, 2, 32, true},
                          {5, 2, 31, false},
                          {3, 1, 12, true},
                          {3, 1, 9, false},
                          {1, 1, 4, true},
                          {1, 1, 3, false},
                          {256, 256, 196608, true},
                          {INT_MAX, 2, std::size_t{1} << 20, false}}) {
        const std::optional<TUploadImage> image = UploadImage(c.width, c.height, c.size);
        EXPECT_EQ(image.has_value(), c.image) << c.width << "x" << c.height << " in " << c.size;
        // A refused case has no dimensions to compare.
        if (image) {
            EXPECT_EQ(image->Width, c.width);
            EXPECT_EQ(image->Height, c.height);
        }
    }
}

}  // namespace
