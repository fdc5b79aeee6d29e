// File reading on Windows: the system's error numbers and Unicode names.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "fails_with.h"
#include "runtime/files.h"

using namespace platform;

namespace {

TEST(Win32FileSource, MissingFolderIsAnInvalidFilename) {
    // Windows has separate error numbers for a missing folder and a missing file, and each must
    // keep its own description.
    EXPECT_TRUE(FailsWith("Invalid filename", [] { TFileSource("no-such-folder\\man"); }));
    EXPECT_TRUE(FailsWith("File not found", [] { TFileSource("no-such-file-here"); }));
}

TEST(Win32FileSource, ReadsAFileWithACyrillicName) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "spinview-win32-file-test";
    std::filesystem::create_directories(dir);
    const std::u8string name = u8"текстура.bmp";
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary) << "BM1234";

    const std::u8string full = path.u8string();
    // TFileSource takes the name as UTF-8 in a plain string, so the bytes are copied over
    // unchanged; path.string() would convert them to the code page.
    TFileSource file(std::string(full.begin(), full.end()));
    EXPECT_EQ(file.Size(), 6u);
    std::string content(6, '\0');
    file.BlockRead(reinterpret_cast<std::byte*>(content.data()), content.size());
    EXPECT_EQ(content, "BM1234");
    std::byte more{};
    // At the end, Read returns 0 instead of throwing.
    EXPECT_EQ(file.Read(&more, 1), 0u);
}

}  // namespace
