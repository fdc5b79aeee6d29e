// The --open cache on Windows: where it lives, its lock, and a model kept.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "win32_api.h"

#include "OpenCache.h"

using namespace convert;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty cache root below a folder with a Cyrillic name. The parent is what gets
// removed, before the test as well, so that nothing from an interrupted run remains.
class Win32OpenCache : public testing::Test {
protected:
    Win32OpenCache() : root_(fs::temp_directory_path() / u8"spinview-кэш" / "spinview") {
        fs::remove_all(root_.parent_path());
    }
    ~Win32OpenCache() override { fs::remove_all(root_.parent_path()); }

    // Whether another handle on the lock file would have to wait.
    bool LockedByOther() const {
        // Sharing both reading and writing lets this open succeed beside the cache's own handle,
        // so that the lock alone decides the result.
        const HANDLE other = ::CreateFileW((root_ / "lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (other == INVALID_HANDLE_VALUE) return false;
        OVERLAPPED start{};
        // Windows ties the lock to the handle, so a second handle conflicts even within one
        // process. The call fails at once instead of waiting, and a lock it does obtain goes when
        // the handle is closed.
        const bool locked = !::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start);
        ::CloseHandle(other);
        return locked;
    }

    const fs::path root_;
};

TEST(Win32CacheRoot, IsTheUsersLocalApplicationData) {
    wchar_t local[MAX_PATH] = {};
    ASSERT_GT(::GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
    EXPECT_EQ(UserCacheRoot(), fs::path(local) / "spinview");
}

TEST_F(Win32OpenCache, HoldsALockWhileItLives) {
    {
        // The inner block destroys the cache before the second check.
        TModelCache cache(root_);
        EXPECT_TRUE(LockedByOther());
    }
    EXPECT_FALSE(LockedByOther());
}

TEST_F(Win32OpenCache, FindsWhatItAddedUnderAWideName) {
    TModelCache cache(root_);
    EXPECT_FALSE(cache.Find("00000000000000aa"));
    // Add hands the callback a folder to fill and returns the one named after the key.
    const auto fill = [](const fs::path& fresh) { std::ofstream(fresh / "man") << "0\n0\n"; };
    const fs::path folder = cache.Add("00000000000000aa", fill);
    EXPECT_EQ(folder, root_ / "00000000000000aa");
    EXPECT_EQ(cache.Find("00000000000000aa"), folder);
    EXPECT_TRUE(fs::is_regular_file(folder / "man"));
}

}  // namespace
