// The viewer's two bundled sphere maps, computed procedurally: the same
// bytes on every run, whoever writes them.
#pragma once

#include <string>

namespace assets {

// 256 x 256, 24-bit BMP file bytes.
std::string WarmMetalSphereMap();  // "textyr1.bmp": a warm, polished metal
std::string StudioSphereMap();     // "textyr2.bmp": a photo studio

}  // namespace assets
