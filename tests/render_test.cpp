// The real main form drawing small meshes, read back from the screen.
#include <array>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>
#include <unistd.h>

#include "platform/gl.h"
#include "viewer/frmMain.h"

using namespace platform;

namespace {

constexpr int kWidth = 632;
constexpr int kHeight = 434;
// Model units of 1 at the origin's depth, in pixels: 15 units away with a
// vertical field of 40 degrees.
constexpr double kPixelsPerUnit = kHeight / 2 / 15.0 / 0.36397023426620234;

using Rgb = std::array<unsigned char, 3>;

class Frame : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const auto dir = std::filesystem::temp_directory_path() / "spinview-render-test";
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        std::ofstream("man") << "0\n0\n";
        Application.Initialize();
        frmGL = Application.CreateForm<TfrmGL>();
        Application.ShowMainForm();
    }

    static void TearDownTestSuite() {
        frmGL->Close();
        Application.Run();  // only shuts down: the main form is closed
    }

    // Loads the mesh, lets a few frames run and reads the shown picture.
    void Show(std::string_view text, std::uint8_t smooth = 0) {
        TMemorySource source(text);
        TTextReader reader(source);
        TheMesh->ReadFromText(reader);
        TheMesh->Smooth = smooth;
        Redraw();
    }

    void Redraw() {
        for (int i = 0; i < 10; ++i) {
            Application.ProcessMessages();
            usleep(10000);
        }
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

}  // namespace
