// Direct3D 9 enumerations to OpenGL (see GlEnumTables.h).
#include "platform/gpu/GlEnumTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wendry::gpu {

// Render states the device handles; any other state number returns false.
bool KnownRenderState(DWORD state) {
    switch (state) {
    case D3DRS_ZENABLE: case D3DRS_FILLMODE: case D3DRS_SHADEMODE: case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE: case D3DRS_LASTPIXEL: case D3DRS_SRCBLEND: case D3DRS_DESTBLEND:
    case D3DRS_CULLMODE: case D3DRS_ZFUNC: case D3DRS_ALPHAREF: case D3DRS_ALPHAFUNC:
    case D3DRS_DITHERENABLE: case D3DRS_ALPHABLENDENABLE: case D3DRS_FOGENABLE: case D3DRS_SPECULARENABLE:
    case D3DRS_FOGCOLOR: case D3DRS_STENCILENABLE: case D3DRS_TEXTUREFACTOR: case D3DRS_CLIPPING:
    case D3DRS_LIGHTING: case D3DRS_AMBIENT: case D3DRS_COLORVERTEX: case D3DRS_NORMALIZENORMALS:
    case D3DRS_COLORWRITEENABLE: case D3DRS_BLENDOP: case D3DRS_SCISSORTESTENABLE: case D3DRS_BLENDFACTOR:
    case D3DRS_SEPARATEALPHABLENDENABLE: case D3DRS_SRCBLENDALPHA: case D3DRS_DESTBLENDALPHA:
    case D3DRS_BLENDOPALPHA:
        return true;
    default:
        return false;
    }
}

// Texture stage states the device handles; any other type returns false.
bool KnownStageState(DWORD type) {
    switch (type) {
    case D3DTSS_COLOROP: case D3DTSS_COLORARG1: case D3DTSS_COLORARG2: case D3DTSS_ALPHAOP:
    case D3DTSS_ALPHAARG1: case D3DTSS_ALPHAARG2: case D3DTSS_TEXCOORDINDEX: case D3DTSS_TEXTURETRANSFORMFLAGS:
    case D3DTSS_COLORARG0: case D3DTSS_ALPHAARG0: case D3DTSS_RESULTARG: case D3DTSS_CONSTANT:
        return true;
    default:
        return false;
    }
}

// Blend values not listed here map to GL_ONE.
GLenum BlendFactor(DWORD blend) {
    switch (blend) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
    }
}

// Unlisted operations, D3DBLENDOP_ADD among them, map to GL_FUNC_ADD.
GLenum BlendEquation(DWORD op) {
    switch (op) {
    case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN: return GL_MIN;
    case D3DBLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

// D3DCMP_ALWAYS and any unknown value map to GL_ALWAYS.
GLenum CompareFunc(DWORD func) {
    switch (func) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

// D3DTADDRESS_CLAMP, MIRRORONCE and any unknown mode fall to GL_CLAMP_TO_EDGE.
GLenum AddressMode(DWORD mode) {
    switch (mode) {
    case D3DTADDRESS_WRAP: return GL_REPEAT;
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_CLAMP_TO_EDGE;
    }
}

void SetSamplerParameters(GLuint sampler, const DWORD* states, const GlProfile& profile) {
    // Relies on Direct3D's filter order NONE, POINT, LINEAR, ANISOTROPIC, so anisotropic filters
    // as linear here.
    const bool linearMin = states[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    GLenum minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
    // With mip filter NONE the minification filter stays unmipmapped; e.g. MINFILTER LINEAR and
    // MIPFILTER POINT give GL_LINEAR_MIPMAP_NEAREST.
    if (states[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (states[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
        minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, states[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    // BORDER never reaches an ES sampler (SetSamplerState refuses it); edge clamping stands in.
    const auto wrap = [&](DWORD mode) {
        const GLenum gl = AddressMode(mode);
        return GLint(gl == GL_CLAMP_TO_BORDER && !profile.borderAddressing ? GL_CLAMP_TO_EDGE : gl);
    };
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(states[D3DSAMP_ADDRESSU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(states[D3DSAMP_ADDRESSV]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap(states[D3DSAMP_ADDRESSW]));
    // The border colour is set only on profiles that have border addressing.
    if (profile.borderAddressing) {
        float border[4];
        ColorToFloats(states[D3DSAMP_BORDERCOLOR], border);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    }
    if (profile.lodBias) {
        float bias = 0;
        // The state holds the float's bits in a DWORD; a NaN or infinite bias becomes 0 and finite
        // ones are clamped to -16..16.
        std::memcpy(&bias, &states[D3DSAMP_MIPMAPLODBIAS], sizeof bias);
        glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, std::isfinite(bias) ? std::clamp(bias, -16.0f, 16.0f) : 0.0f);
    }
    // MAXMIPLEVEL names the most detailed level to use, so it becomes the minimum level of detail,
    // capped at 16.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(std::min<DWORD>(states[D3DSAMP_MAXMIPLEVEL], 16)));
}

// D3DCOLOR is packed ARGB; the output is RGBA in 0..1, e.g. 0x80FF0000 gives 1, 0, 0, about 0.502.
void ColorToFloats(D3DCOLOR color, float out[4]) {
    out[0] = ((color >> 16) & 0xFF) / 255.0f;
    out[1] = ((color >> 8) & 0xFF) / 255.0f;
    out[2] = (color & 0xFF) / 255.0f;
    out[3] = (color >> 24) / 255.0f;
}

// Lists need a whole set of vertices per primitive, strips and fans share all but the first; e.g.
// 4 triangles as a strip need 6. An unknown type gives 0, which the draw calls refuse.
UINT VertexCount(D3DPRIMITIVETYPE type, UINT primitives) {
    switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
    }
}
// D3DPT_TRIANGLELIST and any unknown type draw as GL_TRIANGLES.
GLenum GlMode(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

}  // namespace wendry::gpu
