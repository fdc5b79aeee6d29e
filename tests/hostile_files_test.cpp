// Files a user might be handed in place of the real ones: each gets its
// error or a defined safe result, never a crash, a hang or a huge allocation.
#include <algorithm>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "TextReader.h"
#include "case_name.h"
#include "bitmap_fixture.h"
#include "fails_with.h"
#include "mesh/Mesh.h"
#include "mesh_loading.h"
#include "runtime/system.h"
#include "texture/BitmapReader.h"

using namespace platform;
using namespace meshtest;

namespace {

// Far below what the machine has, so that no bitmap can take gigabytes even
// if a size check were missing.
constexpr std::uint64_t kMemoryLimit = std::uint64_t{64} << 20;

// The text with every '_' made a NUL byte.
std::string WithNuls(std::string text) {
    std::replace(text.begin(), text.end(), '_', '\0');
    return text;
}

std::string Repeat(std::string_view text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, MeshLoaderCases,
    testing::Values(
        // 2^27 + 1 vertices of 32 bytes: 2^32 + 32 bytes, 32 if counted in 32 bits.
        LoadCase{"VertexBytesOverflow32Bits", "134217729\n", 134217729, 0, 0, 0, "Out of memory"},
        // 20-byte faces: 214748365 of them take 2^32 + 4 bytes.
        LoadCase{"FaceBytesOverflow32Bits", "1\n0 0 0\n214748365\n", 1, 214748365, 1, 0, "Out of memory"},
        // Counts whose byte size would pass 2^64 lie beyond the integers.
        LoadCase{"CountBeyondTheIntegers", "576460752303423488\n", 0, 0, 0, 0, "Invalid numeric input"},
        LoadCase{"HugeCountWithoutRecords", "50000000\n", 50000000, 0, 0, 0, "Out of memory"},
        LoadCase{"LargeCountWithoutRecordsHoldsNothing", "1000000\n", 1000000, 0, 0, 0, nullptr},
        LoadCase{"LargeFaceCountWithoutRecordsHoldsNothing", "1\n0 0 0\n1000000\n", 1, 1000000, 1, 0, nullptr},
        // Counts that pass any memory limit, backed by a few bytes.
        LoadCase{"SixteenBytesClaimingAThirdOfAGigavertex", "357913942\n0 0 0\n", 357913942, 0, 1, 0, nullptr,
                 kUnlimited},
        LoadCase{"ThirtyBytesClaiming30MillionFaces", kVertices3 + "30000000\r\n", 3, 30000000, 3, 0, nullptr,
                 kUnlimited},
        LoadCase{"VertexCountAtTheIntegerLimit", "2147483647\n1 2 3\n", 2147483647, 0, 1, 0, nullptr, kUnlimited},
        LoadCase{"FaceCountAtTheIntegerLimit", kVertices3 + "2147483647\n0 1 2\n", 3, 2147483647, 3, 1, nullptr,
                 kUnlimited},
        LoadCase{"NegativeFaceCount", kVertices3 + "-5\n0 1 2\n", 3, -5, 3, 0, nullptr},
        LoadCase{"IndexOfTheLastVertex", "65536\n" + Repeat("0 0 0\n", 65536) + "1\n65535 0 1\n", 65536, 1, 65536, 1,
                 nullptr},
        // Read for the face count behind them, but named by no corner.
        LoadCase{"VerticesBeyondTheLastIndexAreReadNotHeld",
                 "65538\n" + Repeat("0 0 0\n", 65538) + "2\n65535 0 1\n0 1 2\n", 65538, 2, 65536, 2, nullptr},
        LoadCase{"Index65535", kVertices3 + "1\n0 1 65535\n", 3, 1, 3, 0,
                 "Vertex index 65535 of face 0 is out of range"},
        LoadCase{"IndexWrappingToVertexCount", kVertices3 + "1\n65539 1 2\n", 3, 1, 3, 0,
                 "Vertex index 3 of face 0 is out of range"},
        // The 33rd digit is the next number's text, and the line skip drops it.
        LoadCase{"IntegerOf33Characters", std::string(32, '0') + "3\n0\n", 0, 0, 0, 0, nullptr},
        LoadCase{"IntegerOfAMillionCharacters", std::string(1000000, '1') + "\n0\n", 0, 0, 0, 0,
                 "Invalid numeric input"},
        LoadCase{"NulBytesAreBlanks", WithNuls("3_\n0_0 0\n1 0 0_\n0 1 0\n_1\n0_1_2_\n"), 3, 1, 3, 1, nullptr},
        LoadCase{"CtrlZInsideTheVertexCount", "1\x1a" "2\n", 1, 0, 0, 0, nullptr},
        LoadCase{"CtrlZInsideACoordinate", "3\n0 0 0\n1 0 0\n0 1\x1a" "5 0\n1\n0 1 2\n", 3, 0, 3, 0, nullptr},
        LoadCase{"CarriageReturnsInsideALine", "3\r\r0 0 0\n1 0 0\n0 1 0\n1\n0 1 2\n", 3, 0, 3, 0, nullptr},
        LoadCase{"NotANumber", "1\nnan 0 0\n0\n", 1, 0, 0, 0, "Invalid numeric input"},
        LoadCase{"Infinity", "1\n0 inf 0\n0\n", 1, 0, 0, 0, "Invalid numeric input"},
        LoadCase{"HexadecimalReal", "1\n0 0 0x1p3\n0\n", 1, 0, 0, 0, "Invalid numeric input"}),
    CaseName());

TEST(HostileMesh, RealsBeyondTheSingleRangeLoadAndDraw) {
    TGLMesh1 mesh;
    ASSERT_EQ(Load(mesh, "3\n1e999 -1e999 3.5e38\n1e-50 4.9e-324 0\n0 1 0\n1\n0 1 2\n"), std::nullopt);
    const float inf = INFINITY;
    EXPECT_EQ(mesh.Vertices[0].Position, (TVector3{inf, -inf, inf}));
    EXPECT_EQ(mesh.Vertices[1].Position, (TVector3{0, 0, 0}));
    // The normals of such a face are not numbers, but computing them must
    // not fault and drawing hands them on as they are.
    EXPECT_TRUE(std::isnan(mesh.Faces[0].Normal[0]));
}

TEST(HostileMesh, ARunOfAMillionDigitsInARecordIsCutAndTheLineDropped) {
    TGLMesh1 mesh;
    ASSERT_EQ(Load(mesh, "2\n" + std::string(1000000, '0') + "5 9 9\n1 2 3\n0\n"), std::nullopt);
    EXPECT_EQ(mesh.Vertices[0].Position, (TVector3{0, 0, 0}));
    EXPECT_EQ(mesh.Vertices[1].Position, (TVector3{1, 2, 3}));
}

TEST(HostileMesh, TheLargestCountIsOutOfMemoryWithinTheDefaultLimit) {
    // 2^31 - 1 vertices of 32 bytes: 64 GiB.
    if (FileDataMemoryLimit() >= (std::uint64_t{1} << 36)) GTEST_SKIP() << "this machine could hold them";
    TMemorySource source{std::string_view("2147483647\n")};
    TTextReader reader(source);
    TGLMesh1 mesh;
    EXPECT_TRUE(FailsWith<EOutOfMemory>("Out of memory", [&] { mesh.ReadFromText(reader); }));
}

struct HostileBitmap {
    const char* name;
    std::int32_t width, height;
    std::size_t areaBytes;
    std::uint16_t bitCount;
    bool uploaded;  // whether the upload gets an image
};

class HostileBitmaps : public testing::TestWithParam<HostileBitmap> {};

TEST_P(HostileBitmaps, UploadOnlyWhatThePixelsBack) {
    const HostileBitmap& c = GetParam();
    const fixture::Bytes file = fixture::BitmapFile(c.width, c.height, fixture::Bytes(c.areaBytes), "BM", c.bitCount);
    TMemorySource source(file);
    const TOrDeclined<TBitmapPixels> pixels = ReadBitmapPixels(source, kMemoryLimit);
    ASSERT_TRUE(pixels || !pixels.Declined().NoSignature);
    if (pixels) {
        EXPECT_EQ(pixels->Size, c.areaBytes);
    }
    EXPECT_EQ(pixels && UploadImage(pixels->Width, pixels->Height, pixels->Size).has_value(), c.uploaded);
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, HostileBitmaps,
    testing::Values(
        // 65536 x 21846 x 3 = 2^32 + 2^17: 131072 bytes if counted in 32 bits.
        HostileBitmap{"WidthTimesHeightTimes3Overflows32Bits", 65536, 21846, 131072, 24, false},
        HostileBitmap{"HeightIntMin", 4, INT_MIN, 4096, 24, false},
        HostileBitmap{"Claims16384SquaredWithNoPixels", 16384, 16384, 0, 24, false},
        HostileBitmap{"TruncatedByOneByte", 16, 16, 767, 24, false},
        // Beyond any texture size limit of ours, but backed by its pixels:
        // the driver refuses the size and reads nothing.
        HostileBitmap{"WiderThanTheTextureLimit", 65536, 1, 196608, 24, true},
        // The pixel offset leaves no room for its palette.
        HostileBitmap{"EightBitWithoutPalette", 16, 16, 1024 + 256, 8, false}),
    CaseName());

}  // namespace
