#include "runtime/system.h"

#include <cfenv>

// The x87 control word on a processor without code of its own here:
// standard C++ clears the exception flags and sets the rounding, and its
// default environment traps on no exception, which is what the program's
// word, with every exception masked, asks for (it cannot enable a trap for
// a word that unmasks one). The precision field has no counterpart: doubles
// and singles round to their own widths, and the normals' extended
// precision comes from their own evaluation.

namespace platform {

void Set8087CW(std::uint16_t controlWord) {
    static constexpr int kRounding[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
    std::fesetenv(FE_DFL_ENV);
    std::fesetround(kRounding[(controlWord >> 10) & 3]);
}

}  // namespace platform
