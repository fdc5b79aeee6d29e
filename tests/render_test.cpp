// The real main form drawing small meshes, read back from the screen.
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <vector>
#include <unistd.h>

#include "TextReader.h"
#include "bitmap_fixture.h"
#include "platform/gl.h"
#include "runtime/system.h"
#include "viewer/frmMain.h"

using namespace platform;

namespace {

constexpr int kWidth = 632;
constexpr int kHeight = 434;
// Model units of 1 at the origin's depth, in pixels: 15 units away with a
// vertical field of 40 degrees.
constexpr double kPixelsPerUnit = kHeight / 2 / 15.0 / 0.36397023426620234;

using Rgb = std::array<unsigned char, 3>;
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};

class Frame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // A folder of its own: several builds may run these tests at once.
        dir_ = std::filesystem::temp_directory_path() /
               ("spinview-render-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        std::ofstream("man") << "0\n0\n";
        fixture::WriteFile("textyr1.bmp", fixture::BitmapFile(4, 4, fixture::SolidPixels(4, 4, kRed)));
        fixture::WriteFile("textyr2.bmp", fixture::BitmapFile(4, 4, fixture::SolidPixels(4, 4, kBlue)));
        Application.Initialize();
        frmGL = Application.CreateForm<TfrmGL>();
        Application.ShowMainForm();
    }

    static void TearDownTestSuite() {
        frmGL->Close();
        Application.Run();  // only shuts down: the main form is closed
        std::filesystem::current_path(std::filesystem::temp_directory_path());
        std::filesystem::remove_all(dir_);
    }

    // Each test starts where the program starts: a new rendering context
    // with the fixed state, the mesh and both textures loaded anew, and the
    // shared state at its start values, whatever the tests before it did.
    void SetUp() override {
        frmGL->FormDestroy();
        SpinAngle = TiltAngle = 0;
        LastX = LastY = 0;
        LastFrameTime = LastCaptionTime = 0;
        FpsText.clear();
        fakeTicks_.reset();
        FrameClock = CountingClock;
        frmGL->FormCreate();
    }

    static inline std::filesystem::path dir_;
    static inline int framesDrawn_ = 0;
    static inline std::optional<DWORD> fakeTicks_;

    // The meter's clock: the tick count, or the one a test sets, and a
    // count of the frames drawn, which asks for it once each.
    static DWORD CountingClock() {
        ++framesDrawn_;
        return fakeTicks_ ? *fakeTicks_ : GetTickCount();
    }

    // Handles messages until the next frame has been drawn.
    static void DrawFrame() {
        const int target = framesDrawn_ + 1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (framesDrawn_ < target && std::chrono::steady_clock::now() < deadline) {
            Application.ProcessMessages();
            if (framesDrawn_ < target) usleep(1000);
        }
        ASSERT_GE(framesDrawn_, target) << "no frame was drawn";
    }

    // Loads the mesh, draws a frame and reads the shown picture.
    void Show(std::string_view text, std::uint8_t smooth = 0) {
        TMemorySource source(text);
        TTextReader reader(source);
        TheMesh->ReadFromText(reader);
        TheMesh->Smooth = smooth;
        Redraw();
    }

    void Redraw() {
        DrawFrame();
        glFinish();
        pixels_.assign(kWidth * kHeight * 3, 0);
        // This software rasteriser swaps by copying, so the back buffer
        // still holds the frame just shown.
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
    }

    // x to the right and y upward from the centre of the client area.
    Rgb At(double x, double y) const {
        const int column = kWidth / 2 + static_cast<int>(x);
        const int row = kHeight / 2 + static_cast<int>(y);
        const unsigned char* p = &pixels_[(row * kWidth + column) * 3];
        return {p[0], p[1], p[2]};
    }

    static bool Lit(Rgb colour) { return colour[0] + colour[1] + colour[2] > 30; }

    long LitPixels() const {
        long lit = 0;
        for (std::size_t i = 0; i < pixels_.size(); i += 3) lit += Lit({pixels_[i], pixels_[i + 1], pixels_[i + 2]});
        return lit;
    }

    std::vector<unsigned char> pixels_;
};

// A small triangle in the plane x = 0 around (0, y, z), counter-clockwise
// seen from +X, or clockwise when flipped.
std::string MarkerAt(float y, float z, bool flipped = false) {
    const std::string a = "0 " + std::to_string(y - 0.2f) + " " + std::to_string(z - 0.2f);
    const std::string b = "0 " + std::to_string(y + 0.2f) + " " + std::to_string(z - 0.2f);
    const std::string c = "0 " + std::to_string(y) + " " + std::to_string(z + 0.25f);
    return "3\n" + a + "\n" + b + "\n" + c + "\n1\n" + (flipped ? "0 2 1\n" : "0 1 2\n");
}

TEST_F(Frame, ModelZPointsUpAndYToTheRight) {
    Show(MarkerAt(0, 1));
    EXPECT_TRUE(Lit(At(0, kPixelsPerUnit)));
    EXPECT_FALSE(Lit(At(0, -kPixelsPerUnit)));
    EXPECT_FALSE(Lit(At(kPixelsPerUnit, 0)));

    Show(MarkerAt(1, 0));
    EXPECT_TRUE(Lit(At(kPixelsPerUnit, 0)));
    EXPECT_FALSE(Lit(At(-kPixelsPerUnit, 0)));
    EXPECT_FALSE(Lit(At(0, kPixelsPerUnit)));
}

TEST_F(Frame, ClockwiseFacesAreCulled) {
    Show(MarkerAt(0, 0, true));
    EXPECT_FALSE(Lit(At(0, 0)));
    Show(MarkerAt(0, 0));
    EXPECT_TRUE(Lit(At(0, 0)));
}

TEST_F(Frame, FlatShadingGivesOneColourPerFace) {
    // One large face whose corners carry very different vertex normals.
    Show("3\n0 -3 -2\n0 3 -2\n0 0 3\n1\n0 1 2\n", 0);
    TheMesh->Vertices[0].Normal = {0.2f, -0.9f, 0};
    TheMesh->Vertices[1].Normal = {1, 0, 0};
    TheMesh->Vertices[2].Normal = {0.3f, 0, 0.9f};
    Redraw();
    const Rgb centre = At(0, 0);
    EXPECT_TRUE(Lit(centre));
    for (const auto& [x, y] : {std::pair{-60.0, -40.0}, {60.0, -40.0}, {0.0, 80.0}}) EXPECT_EQ(At(x, y), centre);

    TheMesh->Smooth = 1;
    Redraw();
    EXPECT_NE(At(-60, -40), At(60, -40));
}

TEST_F(Frame, EmptyMeshDrawsABlackPicture) {
    Show("");
    EXPECT_EQ(std::count(pixels_.begin(), pixels_.end(), 0), static_cast<long>(pixels_.size()));
}

TEST_F(Frame, ClearedMeshDrawsABlackPicture) {
    Show(MarkerAt(0, 0));
    ASSERT_GT(LitPixels(), 0);
    TheMesh->Clear();
    Redraw();
    EXPECT_EQ(std::count(pixels_.begin(), pixels_.end(), 0), static_cast<long>(pixels_.size()));
}

// One large face toward the viewer, lit from the front.
constexpr std::string_view kBigFace = "3\n0 -3 -2\n0 3 -2\n0 0 3\n1\n0 1 2\n";

bool Grey(Rgb colour) { return colour[0] > 30 && colour[0] == colour[1] && colour[1] == colour[2]; }
bool Only(Rgb colour, int channel) {
    for (int c = 0; c < 3; ++c)
        if ((c == channel) != (colour[c] > 100)) return false;
    return true;
}

GLint Bound() {
    GLint name = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
    return name;
}

GLint LevelWidth(GLuint name) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint width = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    return width;
}

void ExpectLinearFilters(GLuint name) {
    glBindTexture(GL_TEXTURE_2D, name);
    GLint mag = 0, min = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
    EXPECT_EQ(mag, GL_LINEAR);
    EXPECT_EQ(min, GL_LINEAR);
}

TEST_F(Frame, StartUpLoadsBothTexturesAndLeavesTheSecondBoundAndOff) {
    ASSERT_TRUE(Texture1 && Texture2);
    EXPECT_NE(Texture1->TexName, 0u);
    EXPECT_NE(Texture2->TexName, Texture1->TexName);
    EXPECT_EQ(Bound(), static_cast<GLint>(Texture2->TexName));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    Show(kBigFace);
    EXPECT_TRUE(Grey(At(0, 0)));
    for (const GLuint name : {Texture1->TexName, Texture2->TexName}) {
        EXPECT_EQ(LevelWidth(name), 4);
        ExpectLinearFilters(name);
    }
}

TEST_F(Frame, EachTextureCommandTintsTheModelWithItsFile) {
    Show(kBigFace);
    frmGL->pe.OnClick();  // "textyr2.bmp": blue
    Redraw();
    EXPECT_TRUE(Only(At(0, 0), 2));
    frmGL->N21.OnClick();  // "textyr1.bmp": red, generation left on
    Redraw();
    EXPECT_TRUE(Only(At(0, 0), 0));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_GEN_S) && glIsEnabled(GL_TEXTURE_GEN_T));
    frmGL->Dshebnmntrcnehs1.OnClick();
    Redraw();
    EXPECT_TRUE(Grey(At(0, 0)));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D) || glIsEnabled(GL_TEXTURE_GEN_S) || glIsEnabled(GL_TEXTURE_GEN_T));
    frmGL->Dshebnmntrcnehs1.OnClick();  // already off: nothing changes
    Redraw();
    EXPECT_TRUE(Grey(At(0, 0)));
}

TEST_F(Frame, TextureObjectsStartUpNeverCreatedActAsTextureNameZero) {
    Show(kBigFace);
    Texture1.reset();
    Texture2.reset();
    frmGL->N21.OnClick();
    Redraw();
    EXPECT_EQ(Bound(), 0);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(Grey(At(0, 0)));
    frmGL->pe.OnClick();
    EXPECT_EQ(Bound(), 0);
    frmGL->Dshebnmntrcnehs1.OnClick();
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D) || glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Frame, UploadPutsTheFirstStoredRowAtTheBottomAndHonoursRowPadding) {
    // 3 x 2: rows of 9 bytes padded to 12 in the file.
    const fixture::Bytes area{std::byte{3},  std::byte{2},  std::byte{1},  std::byte{6},  std::byte{5},  std::byte{4},
                              std::byte{9},  std::byte{8},  std::byte{7},  std::byte{0},  std::byte{0},  std::byte{0},
                              std::byte{12}, std::byte{11}, std::byte{10}, std::byte{15}, std::byte{14}, std::byte{13},
                              std::byte{18}, std::byte{17}, std::byte{16}, std::byte{0},  std::byte{0},  std::byte{0}};
    fixture::WriteFile("rows.bmp", fixture::BitmapFile(3, 2, area));
    TTextureGL texture;
    texture.LoadFromFile("rows.bmp");
    EXPECT_EQ(Bound(), static_cast<GLint>(texture.TexName));
    std::array<unsigned char, 18> image{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, image.data());
    std::array<unsigned char, 18> expected{};
    for (unsigned char i = 0; i < expected.size(); ++i) expected[i] = i + 1;
    EXPECT_EQ(image, expected);
}

TEST_F(Frame, PixelsShortOfTheImageGiveATextureWithoutImage) {
    Show(kBigFace);
    const std::pair<std::string, fixture::Bytes> files[] = {
        {"short.bmp", fixture::BitmapFile(4, 4, fixture::SolidPixels(4, 3, kRed))},
        {"huge.bmp", fixture::BitmapFile(32768, 32768, fixture::SolidPixels(2, 2, kRed))},
        {"empty.bmp", fixture::BitmapFile(0, 4, fixture::SolidPixels(4, 4, kRed))},
    };
    for (const auto& [name, bytes] : files) {
        fixture::WriteFile(name, bytes);
        TTextureGL texture;
        texture.LoadFromFile(name);
        EXPECT_NE(texture.TexName, 0u) << name;
        EXPECT_EQ(Bound(), static_cast<GLint>(texture.TexName)) << name;
        ExpectLinearFilters(texture.TexName);
        EXPECT_EQ(LevelWidth(texture.TexName), 0) << name;
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << name;
        texture.Enable();
        Redraw();
        EXPECT_TRUE(Grey(At(0, 0))) << name;
        texture.Disable();
    }
}

TEST_F(Frame, WireframeLightsFarFewerPixelsThanFilled) {
    Show(kBigFace);
    const long filled = LitPixels();
    frmGL->Wireframe1.OnClick();
    Redraw();
    const long outlines = LitPixels();
    EXPECT_GT(outlines, 0);
    EXPECT_LT(outlines * 10, filled);
    frmGL->Wireframe1.OnClick();
    Redraw();
    EXPECT_EQ(LitPixels(), filled);
}

TEST_F(Frame, FacesAfterTheEndOfTheFileShowAsIfWrittenOut) {
    // They read as 0 0 0: a point, which neither fills nor outlines a
    // pixel, but whose corners count in vertex 0's smooth normal.
    const std::string vertices = "3\n0 -3 -2\n0 3 -2\n0 0 3\n4\n0 1 2\n";
    for (const std::uint32_t mode : {GL_TRIANGLES, GL_LINE_LOOP})
        for (const std::uint8_t smooth : {0, 1}) {
            Show(vertices + "0 0 0\n0 0 0\n0 0 0\n", smooth);
            TheMesh->Mode = mode;
            Redraw();
            const std::vector<unsigned char> written = pixels_;
            Show(vertices, smooth);
            TheMesh->Mode = mode;
            Redraw();
            EXPECT_GT(LitPixels(), 0);
            EXPECT_TRUE(pixels_ == written) << "mode " << mode << ", smooth " << int{smooth};
        }
}

TEST_F(Frame, CaptionShowsTheTrianglesAndTheRateOfTheRefreshingFrame) {
    Show(kBigFace);
    // Frames at the tick given, then the caption they leave.
    const auto CaptionAfterFramesAt = [](DWORD ticks) {
        fakeTicks_ = ticks;
        DrawFrame();
        DrawFrame();
        return frmGL->Caption();
    };
    const std::string credit = "3D Prog by Tarquent (spinview@example.org)  Triangles: 1  Fps: ";
    CaptionAfterFramesAt(4294966800u);
    CaptionAfterFramesAt(4294966860u);
    // 160 ms after the last refresh; the rate is that of the last 100 ms.
    EXPECT_EQ(CaptionAfterFramesAt(4294966960u), credit + "10.0000");
    EXPECT_EQ(CaptionAfterFramesAt(4294967060u), credit + "10.0000");  // exactly 100 ms: kept
    EXPECT_EQ(CaptionAfterFramesAt(4294967061u), credit + "1000.0000");
    EXPECT_EQ(CaptionAfterFramesAt(5), credit + " 4.1667");  // across the wrap of the tick count
}

}  // namespace
