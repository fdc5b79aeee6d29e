// The module that holds assimp's reading where the system loads code on
// demand (see ReadWithAssimp): a start of the program, the reader
// process's among them, loads assimp only for a format our readers leave
// to it. The module takes the rest of the converter from the program,
// which exports it.
#pragma once

#include <string>

#include "ReadModel.h"

using TReadWithAssimp = convert::TImport (*)(const std::string& path, convert::TReaderLimits& limits,
                                             const convert::TProgress& progress);

extern "C" {
// The one symbol the module exports.
TReadWithAssimp SpinviewAssimpReading();
}

// The module's file name, beside the converter in the build and in the
// library folder's spinview/modules when installed.
#define SPINVIEW_ASSIMP_MODULE "spinview-convert-assimp.so"
