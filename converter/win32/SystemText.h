// The words of the system's errors and the text of its wide strings.
#pragma once

#include <string>

#include "win32_api.h"
#include "win32_text.h"

#include "Descriptor.h"

namespace convert {

// An error in the words the converter uses on every system for the common
// ones (a missing file, a refused one), the system's own for the rest.
std::string SystemError(DWORD error);
inline std::string LastError() { return SystemError(::GetLastError()); }

// A process's exit status that is an exception code rather than one it
// chose: its number and, for the common ones, its name.
bool IsException(DWORD status);
std::string ExceptionText(DWORD status);

// This program's own file; empty where that is not known.
std::wstring OwnProgram();

// A handle as the owner of open files keeps it, and back.
inline TNativeFile FromHandle(HANDLE handle) {
    return handle == nullptr || handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<TNativeFile>(handle);
}
inline HANDLE ToHandle(TNativeFile file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace convert
