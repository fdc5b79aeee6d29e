// The folders that --open converts models into, under the user's cache:
// one per model file, found again while the file is unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "Descriptor.h"

namespace convert {

// How many converted models the cache keeps, the most recently opened.
inline constexpr std::size_t kCachedModels = 20;

// $XDG_CACHE_HOME/spinview, or $HOME/.cache/spinview where that is unset,
// empty or relative (as the base directory rules say). Throws
// EConvertError when neither gives an absolute folder.
std::filesystem::path CacheRoot(const char* xdgCacheHome, const char* home);

// This user's cache folder: CacheRoot of the environment on POSIX, the
// local application data's spinview on Windows. Throws EConvertError.
std::filesystem::path UserCacheRoot();

// The folder name of a model: the same for the same absolute path, size and
// modification time (in nanoseconds), and almost surely different when any
// of them changes.
std::string CacheEntryName(const std::string& absolutePath, std::uintmax_t size, std::int64_t modified);

// The cache, held exclusively while this lives, so that two opens at once
// neither convert into one folder nor remove each other's. The folder is
// made private to the user (0700 on POSIX; on Windows it keeps the user's
// own access of the folder it is in), and one owned by another user, or a
// link in its place, refused.
class TModelCache {
public:
    // Blocks while another process holds the cache. Throws EConvertError.
    explicit TModelCache(std::filesystem::path root);
    ~TModelCache();
    TModelCache(const TModelCache&) = delete;
    TModelCache& operator=(const TModelCache&) = delete;

    // Where the model of that name is kept, once converted.
    std::filesystem::path Folder(const std::string& name) const { return root_ / name; }

    // The folder of a model converted before, marked as the most recent.
    std::optional<std::filesystem::path> Find(const std::string& name) const;

    // Runs fill on a fresh folder and, once it has returned, makes that the
    // model's folder, then drops the least recent beyond kCachedModels. A
    // fill that throws leaves nothing behind.
    std::filesystem::path Add(const std::string& name, const std::function<void(const std::filesystem::path&)>& fill);

private:
    void Prune(const std::string& keep) const;

    std::filesystem::path root_;
    TDescriptor lock_;
};

}  // namespace convert
