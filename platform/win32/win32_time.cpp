#include "platform/winapi.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace platform {

DWORD GetTickCount() { return ::GetTickCount(); }

}  // namespace platform
