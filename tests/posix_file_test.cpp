// Files a user might be handed in place of the mesh that are no regular
// files, or hold a gigabyte of nothing: made the POSIX way, on disk.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <stdlib.h>
#include <sys/stat.h>

#include "mesh/Mesh.h"
#include "mesh_loading.h"

using namespace platform;
using namespace meshtest;

namespace {

// A private folder for files that must exist on disk.
class HostileFile : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "spinview-hostile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }

    static std::optional<std::string> LoadFile(TGLMesh1& mesh, const std::string& name) {
        try {
            mesh.LoadFromFile(name);
        } catch (const Exception& error) {
            return error.Message();
        }
        return std::nullopt;
    }

    std::filesystem::path dir_;
};

TEST_F(HostileFile, MeshThatIsNoRegularFileIsRefusedWithoutReading) {
    std::filesystem::create_directory(Path("directory"));
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);  // opening it must not wait for a writer
    std::filesystem::create_symlink("/dev/zero", Path("endless"));
    for (const char* name : {"directory", "fifo", "endless"}) {
        TGLMesh1 mesh;
        EXPECT_EQ(LoadFile(mesh, Path(name)), std::optional<std::string>("File access denied")) << name;
        EXPECT_EQ(mesh.VertexCount, 0) << name;
        EXPECT_TRUE(mesh.Faces.empty()) << name;
    }
}

TEST_F(HostileFile, AGigabyteOfBlanksIsSkippedToTheMeshBehindIt) {
    // Sparse: the file system hands back NUL bytes, which read as blanks.
    const std::string name = Path("man");
    const std::string mesh3 = kVertices3 + "1\n0 1 2\n";
    {
        std::ofstream file(name, std::ios::binary);
        file.seekp(std::streamoff{1} << 30);
        file << mesh3;
    }
    ASSERT_EQ(std::filesystem::file_size(name), (std::uintmax_t{1} << 30) + mesh3.size());
    TGLMesh1 mesh;
    EXPECT_EQ(LoadFile(mesh, name), std::nullopt);
    EXPECT_EQ(mesh.VertexCount, 3);
    EXPECT_EQ(mesh.FaceCount, 1);
    std::filesystem::resize_file(name, std::uintmax_t{1} << 30);
    EXPECT_EQ(LoadFile(mesh, name), std::nullopt);
    EXPECT_EQ(mesh.VertexCount, 0);
    EXPECT_EQ(mesh.FaceCount, 0);
}

}  // namespace
