// The OpenGL entry points the device is written against. Natively they come through libepoxy,
// which resolves them at run time for a desktop OpenGL 3.3 context or an OpenGL ES 3.0 one alike.
// A browser build links WebGL 2 directly through Emscripten's OpenGL ES 3.0 headers; the tokens
// that only desktop OpenGL has are named here so that shared code compiles, and the device never
// passes them to a context of the ES profile.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#else
#include <epoxy/gl.h>
#endif
