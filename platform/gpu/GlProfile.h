#pragma once
// The two OpenGL profiles the GL device runs on, as one small table of differences (internal to
// platform/gpu): desktop OpenGL 3.3 core (the default, the reference for every pixel) and
// OpenGL ES 3.0, which is what a browser's WebGL 2 gives and what Mesa gives natively when the
// window asks for it (Window::Options::context, or WENDRY_GL_PROFILE=es). The device is one
// device: each part asks the profile where the two differ, and nothing else changes.
//
// What ES 3.0 lacks, and what the device does instead:
//  * GL_BGRA uploads, read-back through glGetTexImage, vertex attributes of size GL_BGRA:
//    texels and vertex colours are reordered on the CPU (GlPixelOrder.h) and read back with
//    glReadPixels from a framebuffer.
//  * GLSL 3.30: shaders are written as GLSL ES 3.00 (shader::GlslDialect).
//  * D3DTADDRESS_BORDER (GL_CLAMP_TO_BORDER): refused by name in SetSamplerState.
//  * GL_TEXTURE_LOD_BIAS on samplers: D3DSAMP_MIPMAPLODBIAS has no effect.
//  * glPolygonMode: every fill mode draws solid (said once on stderr).
//  * Buffer mapping (WebGL has none): the stream ring writes with glBufferSubData, and polls
//    fences with a zero timeout (WebGL's longest client wait).
//  * glClearDepth, glDepthRange: glClearDepthf, glDepthRangef.
//  * Program binaries (WebGL has none): every program is compiled from source.
//
// The two builds differ in which entry points they can name at all: natively libepoxy gives both
// profiles' (the context picks one at run time), while a browser build's WebGL 2 headers lack
// the desktop-only ones. The functions below that make such calls come in one file per build,
// which CMake picks: GlProfileCalls.cpp natively, GlProfileCallsWeb.cpp in a browser.
// GlProfile.cpp holds what both share.
#include "platform/gpu/GlApi.h"

#include <cstdint>

#include "platform/gpu/shader/ShaderTranslator.h"

namespace wendry::gpu {

struct GlProfile {
    const char* name;           // for messages: "OpenGL 3.3 core" or "OpenGL ES 3.0"
    bool es;
    shader::GlslDialect glsl;
    bool bgraTexels;            // glTex(Sub)Image2D takes GL_BGRA; else converted to RGBA / RGB
    bool bgraAttributes;        // glVertexAttribPointer takes size GL_BGRA; else bytes swapped
    bool getTexImage;           // glGetTexImage; else glReadPixels through a framebuffer
    bool borderAddressing;      // GL_CLAMP_TO_BORDER and GL_TEXTURE_BORDER_COLOR
    bool lodBias;               // GL_TEXTURE_LOD_BIAS on sampler objects
    bool polygonMode;           // glPolygonMode
    bool mapBuffers;            // the stream ring maps its buffers; else glBufferSubData
    bool waitOnFences;          // glClientWaitSync may wait; else it is only polled (timeout 0)
};

const GlProfile& DesktopGlProfile();
const GlProfile& EsGlProfile();
// The profile of the current context (always ES in a browser build).
const GlProfile& CurrentContextProfile();
// Whether the current context's version is enough for its profile (3.3 desktop, 3.0 ES); the
// version found is written to major / minor.
bool ContextVersionSupported(const GlProfile& profile, int& major, int& minor);

// The calls only one profile has, made the way the profile makes them (one file per build).
void ClearDepthValue(const GlProfile& profile, float depth);
void DepthRangeValues(const GlProfile& profile, float nearZ, float farZ);
void PolygonFillMode(const GlProfile& profile, GLenum mode);
// Binds o_Color0..3 to draw buffers 0..3 (desktop; ES shaders give their own locations).
void BindFragmentOutputs(const GlProfile& profile, GLuint program);
// Asks the driver to keep the linked program retrievable (glGetProgramBinary); a browser build
// has no program binaries and does nothing.
void AskRetrievableBinary(GLuint program);
// Level `level` of an RGBA8 2D texture as Direct3D's B, G, R, A bytes, rows in GL order
// (glGetTexImage on desktop; on ES a framebuffer read with glReadPixels, then reordered).
// Changes the texture and framebuffer bindings.
void ReadTextureBgra(const GlProfile& profile, GLuint texture, GLint level, GLsizei width, GLsizei height,
                     uint8_t* bgra);
// ReadTextureBgra's way on ES, which reads textures only as a framebuffer's colour (both builds).
void ReadTextureBgraThroughFramebuffer(GLuint texture, GLint level, GLsizei width, GLsizei height, uint8_t* bgra);

// Program binaries (GlProgramBinaryCache.h). Whether the driver offers any binary format (never
// in a browser, whose GL has no program binaries).
bool ProgramBinariesAvailable();
// Gives `program` the stored binary; true when it links. False wherever binaries are unavailable.
bool LoadProgramBinary(GLuint program, GLenum format, const void* bytes, GLsizei length);
// Writes the linked program's binary (at most `capacity` bytes) and its format; returns the
// bytes written, 0 where binaries are unavailable.
GLsizei GetProgramBinaryBytes(GLuint program, GLsizei capacity, GLenum& format, void* bytes);

// Buffer mapping for the stream ring (GlStreamRing.h), on the buffer bound to GL_ARRAY_BUFFER:
// a range mapped for unsynchronised writing, null where the build has no mapping (the ring then
// writes with glBufferSubData); and its unmap, false when the data were lost.
void* MapArrayBufferRange(GLintptr offset, GLsizeiptr bytes);
GLboolean UnmapArrayBuffer();

}  // namespace wendry::gpu
