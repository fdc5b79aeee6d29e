// What the --open cache needs of the system: one backend a system.
#pragma once

#include <filesystem>
#include <string_view>

#include "Descriptor.h"

namespace convert {

// The cache folder, made where missing, private, and this user's: not a
// link. Throws EConvertError.
void MakePrivateFolder(const std::filesystem::path& root);

// The lock file, opened and held exclusively, waiting while another
// process holds it; closing it lets go. Throws EConvertError.
TDescriptor LockFile(const std::filesystem::path& lock);

// A new empty folder in root whose name starts with prefix. Throws
// EConvertError.
std::filesystem::path MakeFreshFolder(const std::filesystem::path& root, std::string_view prefix);

// Renames the folder fresh to folder, which does not exist. Throws
// EConvertError.
void StoreFolder(const std::filesystem::path& fresh, const std::filesystem::path& folder);

// Sets the folder's modification time to now, which orders the cache's
// entries by their last use. Best effort: a folder whose time cannot be set
// is only pruned sooner.
void MarkUsed(const std::filesystem::path& folder);

}  // namespace convert
