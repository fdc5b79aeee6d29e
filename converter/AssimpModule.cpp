/*
 * Hands out the address of convert::ReadWithAssimp through a visible function with C linkage.
 */
#include "AssimpModule.h"

extern "C" __attribute__((visibility("default"))) TReadWithAssimp SpinviewAssimpReading() {
    return &convert::ReadWithAssimp;
}
