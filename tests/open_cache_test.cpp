// The cache --open converts into: names, privacy, the lock, what a failed
// conversion leaves, and which models it keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "OpenCache.h"
#include "converter/Convert.h"

using namespace convert;
namespace fs = std::filesystem;

namespace {

// Each test works in a temporary folder of its own. SetUp names root_ but does not create it: a
// test either lets TModelCache make it or prepares it first to see what the constructor does with
// it.
class OpenCache : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X in place, so it needs a writable string.
        std::string pattern = (fs::temp_directory_path() / "spinview-cache-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        base_ = pattern;
        root_ = base_ / "spinview";
    }
    void TearDown() override { fs::remove_all(base_); }

    // One small file is enough for a filled folder. Being static, the function passes to Add as it
    // is.
    static void WriteMesh(const fs::path& folder) { std::ofstream(folder / "man") << "0\n0\n"; }

    // The model folders in the cache.
    std::set<std::string> Entries() const {
        std::set<std::string> names;
        // The lock file lies in the same folder and is passed over here. The iterator throws where
        // root_ does not exist, so a cache must have been made first.
        for (const fs::directory_entry& entry : fs::directory_iterator(root_))
            if (entry.is_directory()) names.insert(entry.path().filename().string());
        return names;
    }

    fs::path base_, root_;
};

TEST(CacheRoot, FollowsTheBaseDirectoryRules) {
    EXPECT_EQ(CacheRoot("/x/cache", "/home/u"), fs::path("/x/cache/spinview"));
    for (const char* ignored : {static_cast<const char*>(nullptr), "", "relative/cache"})
        EXPECT_EQ(CacheRoot(ignored, "/home/u"), fs::path("/home/u/.cache/spinview")) << (ignored ? ignored : "unset");
    EXPECT_THROW(CacheRoot(nullptr, nullptr), EConvertError);
    EXPECT_THROW(CacheRoot("", "relative"), EConvertError);
}

TEST(CacheEntryName, ChangesWithPathSizeOrTimeAndOnlyThen) {
    const std::string name = CacheEntryName("/m/a.stl", 100, 1700000000123456789);
    EXPECT_EQ(name, CacheEntryName("/m/a.stl", 100, 1700000000123456789));
    EXPECT_EQ(name.size(), 16u);
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Equal names would merge, so six entries show six distinct names. The last one is the trap:
    // 100 before 1700000000123456789 and 1001 before 700000000123456789 give the same digits when
    // written without a separator.
    const std::set<std::string> names{name,
                                      CacheEntryName("/m/b.stl", 100, 1700000000123456789),
                                      CacheEntryName("/m/a.stl", 101, 1700000000123456789),
                                      CacheEntryName("/m/a.stl", 100, 1700000000123456790),
                                      // Fields must not run together.
                                      CacheEntryName("/m/a.stl1", 0, 1700000000123456789),
                                      CacheEntryName("/m/a.stl", 1001, 700000000123456789)};
    EXPECT_EQ(names.size(), 6u);
}

TEST_F(OpenCache, IsPrivateEvenWhereItWasNot) {
    // The folder exists beforehand and is open to others, so the constructor must tighten it, not
    // just create it with the right mode.
    fs::create_directories(root_);
    ::chmod(root_.c_str(), 0755);
    TModelCache cache(root_);
    struct stat status {};
    ASSERT_EQ(::stat(root_.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(OpenCache, RefusesALinkInsteadOfAFolder) {
    fs::create_directories(base_ / "elsewhere");
    fs::create_directory_symlink(base_ / "elsewhere", root_);
    EXPECT_THROW(TModelCache{root_}, EConvertError);
}

TEST_F(OpenCache, HoldsALockWhileItLives) {
    const auto lockedByOther = [&] {
        // A flock lock belongs to the open file description, so a second open conflicts even
        // within one process. With LOCK_NB the call fails at once with EWOULDBLOCK where it would
        // otherwise wait.
        const int other = ::open((root_ / "lock").c_str(), O_RDWR | O_CLOEXEC);
        const bool locked = ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(other);
        return locked;
    };
    {
        TModelCache cache(root_);
        EXPECT_TRUE(lockedByOther());
    }
    EXPECT_FALSE(lockedByOther());
}

TEST_F(OpenCache, FindsWhatItAddedAndNothingOfAFailure) {
    TModelCache cache(root_);
    EXPECT_FALSE(cache.Find("00000000000000aa"));
    // The conversion fails after it has written a file: its exception must reach the caller, and
    // no folder, finished or not, may stay.
    EXPECT_THROW(cache.Add("00000000000000bb",
                           [](const fs::path& fresh) {
                               WriteMesh(fresh);
                               throw EConvertError("x", "bad");
                           }),
                 EConvertError);
    EXPECT_TRUE(Entries().empty());

    const fs::path folder = cache.Add("00000000000000aa", WriteMesh);
    EXPECT_EQ(folder, root_ / "00000000000000aa");
    EXPECT_EQ(cache.Find("00000000000000aa"), folder);
    EXPECT_EQ(Entries(), std::set<std::string>{"00000000000000aa"});
}

TEST_F(OpenCache, ClearsWhatADeadRunLeftHalfDone) {
    fs::create_directories(root_ / "new-abcdef");
    WriteMesh(root_ / "new-abcdef");
    TModelCache cache(root_);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(OpenCache, KeepsTheMostRecentlyOpened) {
    TModelCache cache(root_);
    const auto name = [](std::size_t i) { return CacheEntryName("/m", i, 0); };
    // Folders added in quick succession could share a time; set by hand, the order is certain.
    const auto age = [&](std::size_t i, int seconds) {
        fs::last_write_time(root_ / name(i), fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
    };
    for (std::size_t i = 0; i < kCachedModels; ++i) {
        cache.Add(name(i), WriteMesh);
        age(i, 1000 - static_cast<int>(i));  // 0 the oldest
    }
    // Find renews the entry's time, which leaves entry 1, 999 seconds old, the oldest when one
    // more is added.
    EXPECT_TRUE(cache.Find(name(0)));  // opened again: now the most recent
    cache.Add(name(kCachedModels), WriteMesh);

    std::set<std::string> kept;
    for (std::size_t i = 0; i <= kCachedModels; ++i)
        if (i != 1) kept.insert(name(i));
    EXPECT_EQ(Entries(), kept);
}

}  // namespace
