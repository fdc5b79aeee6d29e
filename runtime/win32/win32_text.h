// Our texts are UTF-8; the system's wide functions take UTF-16, so that
// captions and file names do not depend on the ANSI code page.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid sequences become U+FFFD, as the system converts them.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace platform
