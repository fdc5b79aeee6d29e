/*
 * The same system count again, widened to no other type: DWORD has 32 bits.
 */
#include "runtime/system.h"

#include "win32_api.h"

namespace platform {

std::uint32_t GetTickCount() { return ::GetTickCount(); }

}  // namespace platform
