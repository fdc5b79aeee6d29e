/*
 * Forwards to the system's millisecond count, which wraps after about 49.7 days.
 */
#include "platform/winapi.h"

#include "win32_api.h"

namespace platform {

DWORD GetTickCount() { return ::GetTickCount(); }

}  // namespace platform
