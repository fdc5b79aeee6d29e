// A run from the desktop on POSIX comes through the desktop entry, which
// names --open itself.
#include "ProgramSystem.h"

namespace convert {

bool StartedFromDesktop() { return false; }

}  // namespace convert
