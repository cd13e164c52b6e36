#pragma once

// The GL functions and constants. The desktop loads them through epoxy (OpenGL 3.3 core or
// OpenGL ES 3.0); in the browser WebGL2 offers the OpenGL ES 3.0 set directly.

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
