// The system's OpenGL 1.1 and GLU.
#pragma once

// Windows' gl.h includes <windows.h> unless APIENTRY and WINGDIAPI are
// defined, and glu.h declares its callbacks with CALLBACK. Defined here, as
// <windows.h> would define them, they keep the system's macros (MB_OK,
// VK_ESCAPE, CreateWindow, ...) from rewriting our names of the same
// spelling in every file that draws.
#if defined(_WIN32)
#ifndef APIENTRY
#define APIENTRY __stdcall
#endif
#ifndef WINGDIAPI
#define WINGDIAPI __declspec(dllimport)
#endif
#ifndef CALLBACK
#define CALLBACK __stdcall
#endif
#endif

#include <GL/gl.h>
#include <GL/glu.h>
