// Our paths are UTF-8 strings: to the system's paths and back without a
// code page in between.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace convert {

inline std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace convert
