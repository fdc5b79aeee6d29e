// Writing the outputs on Windows: replacing a set of files all or none,
// with wide names, and the system holding a file that cannot be replaced.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "win32_api.h"

#include "Output.h"
#include "converter/Convert.h"

using namespace convert;

namespace {

// Gives each test a folder of its own, named after the test, so that tests running side by side do
// not disturb one another.
class Win32Output : public testing::Test {
protected:
    // A Cyrillic name, which only the wide functions keep.
    Win32Output() : folder_(std::filesystem::temp_directory_path() / (u8"spinview-выход-" + TestName())) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    ~Win32Output() override { std::filesystem::remove_all(folder_); }

    static std::u8string TestName() {
        const char* name = testing::UnitTest::GetInstance()->current_test_info()->name();
        return reinterpret_cast<const char8_t*>(name);
    }

    void Write(const char* name, const std::string& text) const {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    std::string Read(const char* name) const {
        std::ifstream file(folder_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    // Lists the top level only, sorted because the directory iterator promises no order. Comparing
    // the full list also reveals temporary files left behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The path as UTF-8, the form in which EConvertError names its file; path.string() would use
    // the code page.
    std::string Text(const std::filesystem::path& path) const {
        const std::u8string text = path.u8string();
        return {text.begin(), text.end()};
    }

    const std::filesystem::path folder_;
};

TEST_F(Win32Output, ReplacesOldFilesAndCreatesNewOnes) {
    Write("man", "old");
    Write("textyr2.bmp", "old");
    // The folder out does not exist yet, so this also checks that the target folder is created.
    WriteFilesAtomically(folder_ / "out", {{"textyr1.bmp", "one"}});
    WriteFilesAtomically(folder_, {{"textyr1.bmp", "one"}, {"textyr2.bmp", "two"}, {"man", "new"}});
    EXPECT_EQ(Names(), (std::vector<std::string>{"man", "out", "textyr1.bmp", "textyr2.bmp"}));
    EXPECT_EQ(Read("man"), "new");
    EXPECT_EQ(Read("textyr1.bmp"), "one");
    EXPECT_EQ(Read("textyr2.bmp"), "two");
    EXPECT_EQ(Read("out/textyr1.bmp"), "one");
}

// The last output held open by a program that lets nobody delete it: the
// two before it, one replaced and one new, go back to what they were.
TEST_F(Win32Output, FileInUseUndoesTheOthers) {
    Write("textyr1.bmp", "old");
    Write("man", "held");
    // Sharing for reading but not for deletion is what makes Windows refuse to replace the file,
    // while Read can still open it.
    const HANDLE held = ::CreateFileW((folder_ / "man").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        WriteFilesAtomically(folder_, {{"textyr1.bmp", "bitmap"}, {"textyr2.bmp", "new"}, {"man", "new"}});
        // ADD_FAILURE lets the test go on, where FAIL would return and leave the handle open.
        ADD_FAILURE() << "a file in use was replaced";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.File, Text(folder_ / "man"));
        // Only the beginning is compared, as the rest of the message is the system's own text.
        EXPECT_EQ(std::string(error.what()).rfind("cannot replace: ", 0), 0u) << error.what();
    }
    ::CloseHandle(held);
    // textyr2.bmp did not exist before, so undoing means removing it, while textyr1.bmp gets its
    // old content back.
    EXPECT_EQ(Names(), (std::vector<std::string>{"man", "textyr1.bmp"}));
    EXPECT_EQ(Read("textyr1.bmp"), "old");
    EXPECT_EQ(Read("man"), "held");
}

TEST_F(Win32Output, FolderInTheWayIsNamedAsOnEverySystem) {
    Write("textyr1.bmp", "old");
    std::filesystem::create_directories(folder_ / "man");
    // A file inside makes sure the folder is neither emptied nor moved away unnoticed.
    Write("man/inside", "kept");
    try {
        WriteFilesAtomically(folder_, {{"textyr1.bmp", "bitmap"}, {"man", "new"}});
        ADD_FAILURE() << "a folder in place of man was replaced";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.File, Text(folder_ / "man"));
        // Here the whole message is compared, since its wording must not depend on the system.
        EXPECT_STREQ(error.what(), "cannot replace: Is a directory");
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"man", "textyr1.bmp"}));
    EXPECT_EQ(Read("textyr1.bmp"), "old");
    EXPECT_EQ(Read("man/inside"), "kept");
}

TEST_F(Win32Output, MissingFolderOfAFileKeepsTheOthers) {
    Write("man", "old");
    // The file that can be written comes first, so a writer that replaced files one by one would
    // already have changed man when the second failed. A folder missing below the target is not
    // created.
    EXPECT_THROW(WriteFilesAtomically(folder_, {{"man", "new"}, {"no-such-folder/textyr1.bmp", "x"}}), EConvertError);
    EXPECT_EQ(Names(), (std::vector<std::string>{"man"}));
    EXPECT_EQ(Read("man"), "old");
}

}  // namespace
