// The OpenGL entry points the device is written against. Natively they come through libepoxy,
// which resolves them at run time for a desktop OpenGL 3.3 context or an OpenGL ES 3.0 one alike.
// A browser build links WebGL 2 directly through Emscripten's OpenGL ES 3.0 headers; the tokens
// that only desktop OpenGL has are named here so that shared code compiles, and the device never
// passes them to a context of the ES profile.
#pragma once

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
// Desktop-only tokens the shared code names; GlProfile.h keeps them away from ES contexts.
#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif
#ifndef GL_CLAMP_TO_BORDER
#define GL_CLAMP_TO_BORDER 0x812D
#endif
#ifndef GL_TEXTURE_BORDER_COLOR
#define GL_TEXTURE_BORDER_COLOR 0x1004
#endif
#ifndef GL_TEXTURE_LOD_BIAS
#define GL_TEXTURE_LOD_BIAS 0x8501
#endif
#ifndef GL_POINT
#define GL_POINT 0x1B00
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#endif
#else
#include <epoxy/gl.h>
#endif
