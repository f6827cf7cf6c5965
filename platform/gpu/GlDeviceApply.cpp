// Applying the Direct3D state mirror to GL when a draw reaches it: framebuffer, viewport,
// blending, culling, depth, the program (fixed-function variant or translated pair) and its
// uniforms, samplers, textures and vertex attributes.
#include "platform/gpu/GlDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gpu/GlEnumTables.h"
#include "platform/gpu/GlShader.h"
#include "platform/gpu/GlSurface.h"
#include "platform/gpu/GlTexture.h"
#include "platform/gpu/GlVertexDeclaration.h"

namespace wendry::gpu {

void GlDevice::SetupAttributes(UINT stride) {
    attributesDirty_ = false;
    attributeDeclaration_ = declaration_;
    attributeStride_ = stride;
    for (GLuint i = 0; i < GLuint(kAttribCount); ++i) glDisableVertexAttribArray(i);
    if (!declaration_) return;
    for (const D3DVERTEXELEMENT9& e : declaration_->Elements()) {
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
        // D3DCOLOR is B, G, R, A in memory: GL reads it as such with the BGRA size.
        case D3DDECLTYPE_D3DCOLOR: glVertexAttribPointer(l, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), offset); break;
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
    if (!pixelKeyDirty_) return false;
    pixelKeyDirty_ = false;
    GlPixelKey key{};
    for (int s = 0; s < 8; ++s) {
        const DWORD* ts = stageStates_[s];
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
        k.textured = textures_[s] != nullptr;
        key.stageCount = uint8_t(s + 1);
    }
    if (renderStates_[D3DRS_ALPHATESTENABLE]) key.alphaFunc = uint8_t(std::min<DWORD>(renderStates_[D3DRS_ALPHAFUNC], 8));
    // Vertex colours straight from D3DCOLOR data lie in 0..1; a vertex shader's need not.
    key.whiteDiffuse = appliedTraits_.white && !vertexShader_;
    key.colorsInRange = shortcuts_ && !vertexShader_ && declaration_ && declaration_->ColorsAreBytes();
    pixelKey_ = key;
    pixelId_ = programs_.FixedPixel(key);
    return true;
}

bool GlDevice::BlendPassesSourceAtAlphaOne() const {
    // At source alpha 1, (SRCALPHA or ONE) x source + (INVSRCALPHA or ZERO) x destination is
    // the source exactly: 8-bit blending multiplies by 255/255 without rounding error.
    auto passes = [](DWORD src, DWORD dst, DWORD op) {
        return (src == D3DBLEND_SRCALPHA || src == D3DBLEND_ONE) && (dst == D3DBLEND_INVSRCALPHA || dst == D3DBLEND_ZERO) &&
               op == D3DBLENDOP_ADD;
    };
    const DWORD* rs = renderStates_;
    if (!passes(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], rs[D3DRS_BLENDOP])) return false;
    return !rs[D3DRS_SEPARATEALPHABLENDENABLE] ||
           passes(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], rs[D3DRS_BLENDOPALPHA]);
}

bool GlDevice::SourceAlphaIsOne() const {
    if (pixelShader_) return pixelShader_->Code().alphaOne;
    // The fixed-function stages, followed for alpha: which arguments are known to be 1.
    const bool diffuseOne = appliedTraits_.opaque && !vertexShader_;
    bool current = diffuseOne;
    for (int s = 0; s < 8; ++s) {
        const DWORD* ts = stageStates_[s];
        if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE || ts[D3DTSS_COLOROP] > D3DTOP_LERP) break;
        const DWORD op = ts[D3DTSS_ALPHAOP];
        if (op == D3DTOP_DISABLE || op > D3DTOP_LERP) continue;  // alpha passes through
        const bool textured = textures_[s] != nullptr;
        if (!textured && GlStageNeedsTexture(op, ts[D3DTSS_ALPHAARG0], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2]))
            continue;  // an invalid operation passes the current colour
        auto one = [&](DWORD arg) {
            if (arg & D3DTA_COMPLEMENT) return false;
            switch (arg & D3DTA_SELECTMASK) {
            case D3DTA_DIFFUSE: return diffuseOne;
            case D3DTA_CURRENT: return current;
            // Textures without alpha (X8R8G8B8, stored RGB) or with alpha 255 throughout.
            case D3DTA_TEXTURE: return textured && textures_[s]->AlphaIsOne();
            case D3DTA_TFACTOR: return (renderStates_[D3DRS_TEXTUREFACTOR] >> 24) == 0xFF;
            case D3DTA_CONSTANT: return (ts[D3DTSS_CONSTANT] >> 24) == 0xFF;
            default: return false;
            }
        };
        bool result = false;
        if (op == D3DTOP_SELECTARG1) result = one(ts[D3DTSS_ALPHAARG1]);
        else if (op == D3DTOP_SELECTARG2) result = one(ts[D3DTSS_ALPHAARG2]);
        else if (op == D3DTOP_MODULATE) result = one(ts[D3DTSS_ALPHAARG1]) && one(ts[D3DTSS_ALPHAARG2]);
        if (ts[D3DTSS_RESULTARG] != D3DTA_TEMP) current = result;
    }
    return current;
}

void GlDevice::ApplySamplers() {
    samplersDirty_ = false;
    for (int s = 0; s < 8; ++s) SetSamplerParameters(samplers_[s], samplerStates_[s]);
}

void GlDevice::ApplyState() {
    if (!dirty_) {
        if (texturesDirty_) {
            BindTextures();
            BindVertexTextures();
        }
        return;
    }
    dirty_ = false;
    MakeCurrent();
    const DWORD* rs = renderStates_;
    glBindFramebuffer(GL_FRAMEBUFFER, renderTarget_->Framebuffer());
    glViewport(GLint(viewport_.X), GLint(viewport_.Y), GLsizei(viewport_.Width), GLsizei(viewport_.Height));
    glDepthRange(viewport_.MinZ, viewport_.MaxZ);

    blendOff_ = false;
    if (rs[D3DRS_ALPHABLENDENABLE] && shortcuts_ && BlendPassesSourceAtAlphaOne() && SourceAlphaIsOne()) {
        glDisable(GL_BLEND);
        blendOff_ = true;
    } else if (rs[D3DRS_ALPHABLENDENABLE]) {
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
    } else {
        glDisable(GL_BLEND);
    }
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
    glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                     : rs[D3DRS_FILLMODE] == D3DFILL_POINT   ? GL_POINT
                                                                             : GL_FILL);

    // Program: fixed-function or translated stages.
    const GlShaderCode* vs = vertexShader_ ? &vertexShader_->Code() : nullptr;
    const GlShaderCode* ps = pixelShader_ ? &pixelShader_->Code() : nullptr;
    if (!ps) RefreshPixelKey();
    GlProgram* program = programs_.Get(vs, ps, pixelId_);
    stats_.programsLinked = programs_.Linked();
    if (program != program_) ++stats_.programSwitches;
    program_ = program;
    glUseProgram(program->name);
    if (program->name) {
        const float w = float(viewport_.Width), h = float(viewport_.Height);
        glUniform4f(program->posFixup, 2.0f / w, 2.0f / h, -1.0f, 0.0f);
        if (program->transform >= 0 && program->transformVersion != transformVersion_) {
            glUniformMatrix4fv(program->transform, 1, GL_FALSE, &combined_.m[0][0]);
            program->transformVersion = transformVersion_;
        }
        if (program->tfactor >= 0) {
            float f[4];
            ColorToFloats(rs[D3DRS_TEXTUREFACTOR], f);
            glUniform4fv(program->tfactor, 1, f);
        }
        if (program->stageConstant >= 0) {
            float constants[8][4];
            for (int s = 0; s < 8; ++s) ColorToFloats(stageStates_[s][D3DTSS_CONSTANT], constants[s]);
            glUniform4fv(program->stageConstant, 8, &constants[0][0]);
        }
        if (program->alphaRef >= 0) glUniform1f(program->alphaRef, float(rs[D3DRS_ALPHAREF] & 0xFF));
        UploadShaderConstants(*program);
    }
    // Missing attributes: the fixed-function pipeline's diffuse colour defaults to white, a
    // shader input to (0, 0, 0, 1).
    if (program->fixedVertex)
        glVertexAttrib4f(kAttribColor0, 1, 1, 1, 1);
    else
        glVertexAttrib4f(kAttribColor0, 0, 0, 0, 1);

    if (samplersDirty_) ApplySamplers();
    for (int s = 0; s < 8; ++s) {
        glBindSampler(GLuint(s), samplers_[s]);
        boundTextures_[s] = ~0u;  // anything may have been bound since
    }
    BindTextures();
    BindVertexTextures();
    if (declaration_ != attributeDeclaration_) attributesDirty_ = true;
}

void GlDevice::UploadShaderConstants(GlProgram& program) {
    // Arrays are sent whole: GL ignores the elements past those a program declares.
    if (program.vsVersion != vsVersion_) {
        if (program.vsC >= 0) glUniform4fv(program.vsC, 256, &vsConstF_[0][0]);
        if (program.vsCi >= 0) glUniform4iv(program.vsCi, 16, &vsConstI_[0][0]);
        if (program.vsCb >= 0) glUniform1iv(program.vsCb, 16, vsConstB_);
        program.vsVersion = vsVersion_;
    }
    if (program.psVersion != psVersion_) {
        if (program.psC >= 0) glUniform4fv(program.psC, GLsizei(kPixelConstants), &psConstF_[0][0]);
        if (program.psCi >= 0) glUniform4iv(program.psCi, 16, &psConstI_[0][0]);
        if (program.psCb >= 0) glUniform1iv(program.psCb, 16, psConstB_);
        program.psVersion = psVersion_;
    }
}

void GlDevice::BindVertexTextures() {
    // Only a vs_3_0 that fetches texels reads units 16-19; other draws leave them as they are.
    if (!vertexShader_ || vertexShader_->Code().samplers.empty()) return;
    vertexTextures_.Apply(renderTarget_->Container(), feedbackUnits_);
}

void GlDevice::BindTextures() {
    texturesDirty_ = false;
    feedbackUnits_ = 0;
    GlTexture* target = renderTarget_->Container();
    for (int s = 0; s < 8; ++s) {
        const GLuint name = textures_[s] ? textures_[s]->Name() : 0;
        // Sampling the texture being drawn into is undefined in GL: such a stage reads a copy
        // of the target taken just before the draw (GlFeedbackCopy), which takes the unit.
        if (target && textures_[s] == target) {
            feedbackUnits_ |= 1 << s;
            boundTextures_[s] = ~0u;
        }
        if (boundTextures_[s] == name) continue;
        glActiveTexture(GLenum(GL_TEXTURE0 + s));
        glBindTexture(GL_TEXTURE_2D, name);
        boundTextures_[s] = name;
    }
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace wendry::gpu
