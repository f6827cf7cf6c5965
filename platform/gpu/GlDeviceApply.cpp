// Applying the Direct3D state mirror to GL when a draw reaches it, in named steps (ApplyState):
// the target and viewport, blending (left off where SourceAlphaIsOne allows), the raster state,
// the program (fixed-function variant or translated pair), its uniforms and shader constants,
// samplers and textures; vertex attributes follow when the vertices are uploaded.
#include "platform/gpu/GlDevice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gpu/GlEnumTables.h"
#include "platform/gpu/GlShader.h"
#include "platform/gpu/GlSurface.h"
#include "platform/gpu/GlTexture.h"
#include "platform/gpu/GlVertexDeclaration.h"

namespace wendry::gpu {

void GlDevice::SetupAttributes(UINT stride) {
    gl_.attributesDirty = false;
    gl_.attributeDeclaration = d3d_.declaration;
    gl_.attributeStride = stride;
    for (GLuint i = 0; i < GLuint(kAttribCount); ++i) glDisableVertexAttribArray(i);
    if (!d3d_.declaration) return;
    for (const D3DVERTEXELEMENT9& e : d3d_.declaration->Elements()) {
        const int location = GlAttribLocation(e.Usage, e.UsageIndex);
        if (e.Stream != 0 || location < 0) continue;
        const void* offset = reinterpret_cast<const void*>(uintptr_t(e.Offset));
        const GLuint l = GLuint(location);
        glEnableVertexAttribArray(l);
        switch (e.Type) {
        case D3DDECLTYPE_FLOAT1: glVertexAttribPointer(l, 1, GL_FLOAT, GL_FALSE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_FLOAT2: glVertexAttribPointer(l, 2, GL_FLOAT, GL_FALSE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_FLOAT3: glVertexAttribPointer(l, 3, GL_FLOAT, GL_FALSE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_FLOAT4: glVertexAttribPointer(l, 4, GL_FLOAT, GL_FALSE, GLsizei(stride), offset); break;
        // D3DCOLOR is B, G, R, A in memory: GL reads it as such with the BGRA size. ES has no
        // such size; its vertices arrive with the bytes swapped (VerticesForProfile).
        case D3DDECLTYPE_D3DCOLOR:
            glVertexAttribPointer(l, profile_->bgraAttributes ? GL_BGRA : 4, GL_UNSIGNED_BYTE, GL_TRUE,
                                  GLsizei(stride), offset);
            break;
        case D3DDECLTYPE_UBYTE4: glVertexAttribPointer(l, 4, GL_UNSIGNED_BYTE, GL_FALSE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_UBYTE4N: glVertexAttribPointer(l, 4, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_SHORT2: glVertexAttribPointer(l, 2, GL_SHORT, GL_FALSE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_SHORT4: glVertexAttribPointer(l, 4, GL_SHORT, GL_FALSE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_SHORT2N: glVertexAttribPointer(l, 2, GL_SHORT, GL_TRUE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_SHORT4N: glVertexAttribPointer(l, 4, GL_SHORT, GL_TRUE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_USHORT2N: glVertexAttribPointer(l, 2, GL_UNSIGNED_SHORT, GL_TRUE, GLsizei(stride), offset); break;
        case D3DDECLTYPE_USHORT4N: glVertexAttribPointer(l, 4, GL_UNSIGNED_SHORT, GL_TRUE, GLsizei(stride), offset); break;
        default: glDisableVertexAttribArray(l); break;
        }
    }
}

bool GlDevice::RefreshPixelKey() {
    if (!gl_.pixelKeyDirty) return false;
    gl_.pixelKeyDirty = false;
    GlPixelKey key{};
    for (int s = 0; s < 8; ++s) {
        const DWORD* ts = d3d_.stageStates[s];
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE || ts[D3DTSS_COLOROP] > D3DTOP_LERP) break;
        GlStageKey& k = key.stages[s];
        k.colorOp = uint8_t(ts[D3DTSS_COLOROP]);
        k.colorArg0 = uint8_t(ts[D3DTSS_COLORARG0]);
        k.colorArg1 = uint8_t(ts[D3DTSS_COLORARG1]);
        k.colorArg2 = uint8_t(ts[D3DTSS_COLORARG2]);
        k.alphaOp = ts[D3DTSS_ALPHAOP] > D3DTOP_LERP ? uint8_t(D3DTOP_DISABLE) : uint8_t(ts[D3DTSS_ALPHAOP]);
        k.alphaArg0 = uint8_t(ts[D3DTSS_ALPHAARG0]);
        k.alphaArg1 = uint8_t(ts[D3DTSS_ALPHAARG1]);
        k.alphaArg2 = uint8_t(ts[D3DTSS_ALPHAARG2]);
        k.texCoord = uint8_t(ts[D3DTSS_TEXCOORDINDEX] & 7);
        k.toTemp = ts[D3DTSS_RESULTARG] == D3DTA_TEMP;
        k.textured = d3d_.textures[s] != nullptr;
        key.stageCount = uint8_t(s + 1);
    }
    const DWORD* rs = d3d_.renderStates;
    if (rs[D3DRS_ALPHATESTENABLE]) key.alphaFunc = uint8_t(std::min<DWORD>(rs[D3DRS_ALPHAFUNC], 8));
    // Vertex colours straight from D3DCOLOR data lie in 0..1; a vertex shader's need not.
    key.whiteDiffuse = gl_.traits.white && !d3d_.vertexShader;
    key.colorsInRange = shortcuts_ && !d3d_.vertexShader && d3d_.declaration && d3d_.declaration->ColorsAreBytes();
    gl_.pixelKey = key;
    gl_.pixelId = programs_.FixedPixel(key);
    return true;
}

bool GlDevice::BlendCanBeLeftOff() const {
    if (!shortcuts_ || !BlendPassesSourceAtAlphaOne(d3d_.renderStates)) return false;
    SourceAlphaInputs in;
    in.stages = d3d_.stageStates;
    in.samplers = d3d_.samplerStates;
    in.textureFactor = d3d_.renderStates[D3DRS_TEXTUREFACTOR];
    for (int s = 0; s < 8; ++s) {
        const GlTexture* texture = d3d_.textures[s];
        in.textures[s] = StageTexture{texture != nullptr, texture && texture->AlphaIsOne()};
    }
    in.vertexShader = d3d_.vertexShader != nullptr;
    in.verticesOpaque = gl_.traits.opaque;
    in.pixelShader = d3d_.pixelShader != nullptr;
    in.pixelShaderWritesOne = d3d_.pixelShader && d3d_.pixelShader->Code().alphaOne;
    return SourceAlphaIsOne(in);
}

void GlDevice::ApplySamplers() {
    gl_.samplersDirty = false;
    for (int s = 0; s < 8; ++s) {
        const DWORD* states = d3d_.samplerStates[s];
        SetSamplerParameters(samplers_[s], states, *profile_);
        // Its twin for textures a draw never minifies: the same states without mip filtering.
        SetSamplerParameters(unmippedSamplers_[s], states, *profile_);
        glSamplerParameteri(unmippedSamplers_[s], GL_TEXTURE_MIN_FILTER,
                            states[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    }
}

void GlDevice::ApplyState() {
    if (!gl_.dirty) {
        if (gl_.texturesDirty) {
            BindTextures();
            BindVertexTextures();
        }
        return;
    }
    gl_.dirty = false;
    MakeCurrent();
    ApplyTargetAndViewport();
    ApplyBlending();
    ApplyRasterState();
    GlProgram& program = UseProgram();
    if (program.name) UploadUniforms(program);
    ApplySamplersAndTextures();
    if (d3d_.declaration != gl_.attributeDeclaration) gl_.attributesDirty = true;
}

void GlDevice::ApplyTargetAndViewport() {
    const D3DVIEWPORT9& vp = d3d_.viewport;
    glBindFramebuffer(GL_FRAMEBUFFER, d3d_.renderTarget->Framebuffer());
    glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height));
    DepthRangeValues(*profile_, vp.MinZ, vp.MaxZ);
}

void GlDevice::ApplyBlending() {
    const DWORD* rs = d3d_.renderStates;
    gl_.blendOff = rs[D3DRS_ALPHABLENDENABLE] && BlendCanBeLeftOff();
    if (!rs[D3DRS_ALPHABLENDENABLE] || gl_.blendOff) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
        glBlendFuncSeparate(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]),
                            BlendFactor(rs[D3DRS_SRCBLENDALPHA]), BlendFactor(rs[D3DRS_DESTBLENDALPHA]));
        glBlendEquationSeparate(BlendEquation(rs[D3DRS_BLENDOP]), BlendEquation(rs[D3DRS_BLENDOPALPHA]));
    } else {
        glBlendFunc(BlendFactor(rs[D3DRS_SRCBLEND]), BlendFactor(rs[D3DRS_DESTBLEND]));
        glBlendEquation(BlendEquation(rs[D3DRS_BLENDOP]));
    }
    float factor[4];
    ColorToFloats(rs[D3DRS_BLENDFACTOR], factor);
    glBlendColor(factor[0], factor[1], factor[2], factor[3]);
}

void GlDevice::ApplyRasterState() {
    const DWORD* rs = d3d_.renderStates;
    // Direct3D's front faces are clockwise on screen. Framebuffers are drawn with y flipped, so
    // a clockwise triangle on screen is counter-clockwise to GL: GL's front faces stay CCW, and
    // D3DCULL_CCW (cull counter-clockwise on screen) culls GL's back faces.
    glFrontFace(GL_CCW);
    if (rs[D3DRS_CULLMODE] == D3DCULL_CCW) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
    } else if (rs[D3DRS_CULLMODE] == D3DCULL_CW) {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
    } else {
        glDisable(GL_CULL_FACE);
    }
    if (rs[D3DRS_ZENABLE]) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC]));
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE);
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                mask & 8 ? GL_TRUE : GL_FALSE);
    if (!profile_->polygonMode && rs[D3DRS_FILLMODE] != D3DFILL_SOLID && !fillModeSaid_) {
        fillModeSaid_ = true;
        std::fprintf(stderr, "GL device: %s has no wireframe or point fill; such draws are solid\n", profile_->name);
    }
    PolygonFillMode(*profile_, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                               : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                       : GL_FILL);
}

GlProgram& GlDevice::UseProgram() {
    // The fixed-function stages or a translated pair.
    const GlShaderCode* vs = d3d_.vertexShader ? &d3d_.vertexShader->Code() : nullptr;
    const GlShaderCode* ps = d3d_.pixelShader ? &d3d_.pixelShader->Code() : nullptr;
    if (!ps) RefreshPixelKey();
    GlProgram* program = programs_.Get(vs, ps, gl_.pixelId);
    stats_.programsLinked = programs_.Linked();
    if (program != gl_.program) ++stats_.programSwitches;
    gl_.program = program;
    glUseProgram(program->name);
    // Missing attributes: the fixed-function pipeline's diffuse colour defaults to white, a
    // shader input to (0, 0, 0, 1).
    if (program->fixedVertex)
        glVertexAttrib4f(kAttribColor0, 1, 1, 1, 1);
    else
        glVertexAttrib4f(kAttribColor0, 0, 0, 0, 1);
    return *program;
}

void GlDevice::UploadUniforms(GlProgram& program) {
    const DWORD* rs = d3d_.renderStates;
    const float w = float(d3d_.viewport.Width), h = float(d3d_.viewport.Height);
    glUniform4f(program.posFixup, 2.0f / w, 2.0f / h, -1.0f, 0.0f);
    if (program.transform >= 0 && program.transformVersion != d3d_.transformVersion) {
        glUniformMatrix4fv(program.transform, 1, GL_FALSE, &d3d_.combined.m[0][0]);
        program.transformVersion = d3d_.transformVersion;
    }
    if (program.tfactor >= 0) {
        float f[4];
        ColorToFloats(rs[D3DRS_TEXTUREFACTOR], f);
        glUniform4fv(program.tfactor, 1, f);
    }
    if (program.stageConstant >= 0) {
        float constants[8][4];
        for (int s = 0; s < 8; ++s) ColorToFloats(d3d_.stageStates[s][D3DTSS_CONSTANT], constants[s]);
        glUniform4fv(program.stageConstant, 8, &constants[0][0]);
    }
    if (program.alphaRef >= 0) glUniform1f(program.alphaRef, float(rs[D3DRS_ALPHAREF] & 0xFF));
    // A translated pixel shader's alpha test (GlAlphaTest.h); ALWAYS when it is off.
    if (program.alphaFunc >= 0)
        glUniform1i(program.alphaFunc, rs[D3DRS_ALPHATESTENABLE] ? GLint(std::min<DWORD>(rs[D3DRS_ALPHAFUNC], 8))
                                                                 : GLint(D3DCMP_ALWAYS));
    UploadShaderConstants(program);
}

void GlDevice::UploadShaderConstants(GlProgram& program) {
    // Arrays are sent whole: GL ignores the elements past those a program declares.
    const ShaderConstants& c = constants_;
    if (program.vsVersion != c.vsVersion) {
        if (program.vsC >= 0) glUniform4fv(program.vsC, 256, &c.vsF[0][0]);
        if (program.vsCi >= 0) glUniform4iv(program.vsCi, 16, &c.vsI[0][0]);
        if (program.vsCb >= 0) glUniform1iv(program.vsCb, 16, c.vsB);
        program.vsVersion = c.vsVersion;
    }
    if (program.psVersion != c.psVersion) {
        if (program.psC >= 0) glUniform4fv(program.psC, GLsizei(kPixelConstants), &c.psF[0][0]);
        if (program.psCi >= 0) glUniform4iv(program.psCi, 16, &c.psI[0][0]);
        if (program.psCb >= 0) glUniform1iv(program.psCb, 16, c.psB);
        program.psVersion = c.psVersion;
    }
}

void GlDevice::ApplySamplersAndTextures() {
    if (gl_.samplersDirty) ApplySamplers();
    for (int s = 0; s < 8; ++s) {
        glBindSampler(GLuint(s), gl_.unmippedStages & (1 << s) ? unmippedSamplers_[s] : samplers_[s]);
        gl_.boundTextures[s] = ~0u;  // anything may have been bound since
    }
    BindTextures();
    BindVertexTextures();
}

void GlDevice::BindVertexTextures() {
    // Only a vs_3_0 that fetches texels reads units 16-19; other draws leave them as they are.
    if (!d3d_.vertexShader || d3d_.vertexShader->Code().samplers.empty()) return;
    vertexTextures_.Apply(d3d_.renderTarget->Container(), gl_.feedbackUnits);
}

void GlDevice::BindTextures() {
    gl_.texturesDirty = false;
    gl_.feedbackUnits = 0;
    GlTexture* target = d3d_.renderTarget->Container();
    for (int s = 0; s < 8; ++s) {
        const GLuint name = d3d_.textures[s] ? d3d_.textures[s]->Name() : 0;
        // Sampling the texture being drawn into is undefined in GL: such a stage reads a copy
        // of the target taken just before the draw (GlFeedbackCopy), which takes the unit.
        if (target && d3d_.textures[s] == target) {
            gl_.feedbackUnits |= 1 << s;
            gl_.boundTextures[s] = ~0u;
        }
        if (gl_.boundTextures[s] == name) continue;
        glActiveTexture(GLenum(GL_TEXTURE0 + s));
        glBindTexture(GL_TEXTURE_2D, name);
        gl_.boundTextures[s] = name;
    }
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace wendry::gpu
