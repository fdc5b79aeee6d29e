// The bundled sphere maps' files as WarmMetalSphereMap() and
// StudioSphereMap() drew them when the program was built: the same bytes,
// without the drawing's processor time at run time.
#pragma once

#include <string_view>

namespace assets {

std::string_view WarmMetalSphereMapFile();  // "textyr1.bmp"
std::string_view StudioSphereMapFile();     // "textyr2.bmp"

}  // namespace assets
