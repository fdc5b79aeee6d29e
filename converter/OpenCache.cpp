/*
 * Keeps converted models in one folder per model, named by a hash of the source's path, size and
 * modification time, so a changed file gets a new name and its old folder ages out. Find looks
 * such a name up; Add fills a fresh folder, renames it into place and prunes. Folder modification
 * times are the record of use: Find and Add renew them, Prune sorts by them. The lock taken on
 * construction covers all this until destruction.
 */
#include "OpenCache.h"

#include <algorithm>
#include <vector>

#include "OpenCacheSystem.h"
#include "ProgramSystem.h"
#include "converter/Convert.h"

namespace convert {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNameDigits = 16;
// Fresh folders being filled; any left under the lock is from a run that died.
constexpr std::string_view kNewPrefix = "new-";

// Keeps Prune to names CacheEntryName can produce, so the lock file and anything else in the root
// is left alone.
bool IsEntryName(const std::string& name) {
    return name.size() == kNameDigits &&
           std::all_of(name.begin(), name.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

fs::path CacheRoot(const char* xdgCacheHome, const char* home) {
    if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/') return fs::path(xdgCacheHome) / "spinview";
    if (home != nullptr && home[0] == '/') return fs::path(home) / ".cache" / "spinview";
    throw EConvertError("$HOME", "names no absolute folder for the cache");
}

std::string CacheEntryName(const std::string& absolutePath, std::uintmax_t size, std::int64_t modified) {
    // FNV-1a over the three, each field ended, so that no two inputs run together.
    std::uint64_t hash = 0xcbf29ce484222325u;
    const auto mix = [&hash](std::string_view bytes) {
        for (const char byte : bytes) {
            hash ^= static_cast<unsigned char>(byte);
            hash *= 0x100000001b3u;
        }
        // Without this end mark, size 12 with time 3 would hash like size 1 with time 23.
        hash ^= 0xff;
        hash *= 0x100000001b3u;
    };
    mix(absolutePath);
    mix(std::to_string(size));
    mix(std::to_string(modified));
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string name(kNameDigits, '0');
    // Fills from the last digit back, lowest four bits first, so a hash of 0x2f ends in "2f" after
    // fourteen zeros.
    for (std::size_t i = kNameDigits; i-- > 0; hash >>= 4) name[i] = kDigits[hash & 15];
    return name;
}

TModelCache::TModelCache(fs::path root) : root_(std::move(root)) {
    // The folder has to exist before the lock file can be created in it.
    MakePrivateFolder(root_);
    lock_ = LockFile(root_ / "lock");
    // Holding the lock, no one else is filling a folder.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_, error))
        if (Utf8FromPath(entry.path().filename()).starts_with(kNewPrefix)) fs::remove_all(entry.path(), error);
}

TModelCache::~TModelCache() = default;

std::optional<fs::path> TModelCache::Find(const std::string& name) const {
    const fs::path folder = Folder(name);
    std::error_code error;
    if (!fs::is_regular_file(folder / "man", error)) return std::nullopt;
    MarkUsed(folder);
    return folder;
}

fs::path TModelCache::Add(const std::string& name, const std::function<void(const fs::path&)>& fill) {
    const fs::path fresh = MakeFreshFolder(root_, kNewPrefix);
    const fs::path folder = Folder(name);
    std::error_code error;
    try {
        // Filling comes before the removal, so a fill that throws leaves a folder already under
        // this name untouched.
        fill(fresh);
        // A folder without a mesh (left by hand, say) gives way.
        fs::remove_all(folder, error);
        StoreFolder(fresh, folder);
    } catch (...) {
        fs::remove_all(fresh, error);
        throw;
    }
    MarkUsed(folder);
    Prune(name);
    return folder;
}

void TModelCache::Prune(const std::string& keep) const {
    struct TEntry {
        fs::file_time_type Used;
        fs::path Folder;
    };
    std::vector<TEntry> entries;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_, error)) {
        const std::string name = Utf8FromPath(entry.path().filename());
        // is_directory follows links, hence the separate test for one.
        if (name == keep || !IsEntryName(name) || !entry.is_directory(error) || entry.is_symlink(error)) continue;
        entries.push_back({entry.last_write_time(error), entry.path()});
    }
    // The kept model is not in entries, so one place is reserved for it: with a limit of 20, 19
    // others stay, and of 20 others the oldest, at index 19, goes.
    if (entries.size() < kCachedModels) return;
    std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Used > b.Used; });
    for (std::size_t i = kCachedModels - 1; i < entries.size(); ++i) fs::remove_all(entries[i].Folder, error);
}

}  // namespace convert
