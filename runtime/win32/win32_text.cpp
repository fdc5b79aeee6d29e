/*
 * Converts between UTF-8 and UTF-16 with the system's functions, each text in two passes: the
 * first call only measures, the second fills a string of that size.
 */
#include "win32_text.h"

#include <algorithm>
#include <limits>

#include "win32_api.h"

namespace platform {

namespace {

// The system's conversions count in int; our texts are far shorter.
int Length(std::size_t size) {
    // A longer text is cut at INT_MAX units, where a plain cast could turn negative.
    return static_cast<int>(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
    const int length = Length(utf8.size());
    // The system treats a length of 0 as an error, so an empty text skips the call and gives an
    // empty result.
    const int needed = length ? ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0) : 0;
    if (needed <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), needed);
    return wide;
}

std::string Narrow(std::wstring_view utf16) {
    const int length = Length(utf16.size());
    const int needed =
        length ? ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr) : 0;
    if (needed <= 0) return {};
    std::string narrow(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, narrow.data(), needed, nullptr, nullptr);
    return narrow;
}

}  // namespace platform
