// Drawing: list draws under unchanged state are merged in the batch (GlDrawBatch) and reach GL
// as one draw when the state changes or the frame ends; their vertices go through the stream
// ring (GlStreamRing).
#include "platform/gpu/GlDevice.h"

#include <cstring>

#include "platform/gpu/GlEnumTables.h"
#include "platform/gpu/GlPixelOrder.h"
#include "platform/gpu/GlShader.h"
#include "platform/gpu/GlSurface.h"
#include "platform/gpu/GlTexelSteps.h"
#include "platform/gpu/GlTexture.h"
#include "platform/gpu/GlVertexBuffer.h"
#include "platform/gpu/GlVertexDeclaration.h"

namespace wendry::gpu {

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (!d3d_.stream || d3d_.stream->Locked()) return D3DERR_INVALIDCALL;
    const UINT count = VertexCount(type, primitiveCount);
    if (count == 0 || d3d_.streamStride == 0) return D3DERR_INVALIDCALL;
    const uint64_t begin = uint64_t(d3d_.streamOffset) + uint64_t(startVertex) * d3d_.streamStride;
    const uint64_t end = begin + uint64_t(count) * d3d_.streamStride;
    if (end > d3d_.stream->Size()) return D3DERR_INVALIDCALL;
    return Submit(type, primitiveCount, d3d_.stream->Data() + begin, d3d_.streamStride);
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride) {
    if (!vertexData || stride == 0 || VertexCount(type, primitiveCount) == 0) return D3DERR_INVALIDCALL;
    return Submit(type, primitiveCount, static_cast<const uint8_t*>(vertexData), stride);
}

HRESULT GlDevice::Submit(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* data, UINT stride) {
    if (!d3d_.declaration || stride < d3d_.declaration->MinStride()) return D3DERR_INVALIDCALL;
    const UINT count = VertexCount(type, primitiveCount);
    const size_t bytes = size_t(count) * stride;
    const bool merge = batch_.Accepts(type, stride, bytes);
    if (!merge) FlushPending();
    const VertexTraits traits = ScanVertices(type, data, count, stride);
    // Stages that cannot be linked into a program would draw nothing: the draw fails instead.
    // (A merged draw has the state of the one before it, which linked.)
    if (!merge) {
        if (!MakeCurrent()) return D3DERR_DEVICELOST;
        if (!ProgramLinks(traits)) return D3DERR_INVALIDCALL;
    }
    ++stats_.drawPrimitiveCalls;
    stats_.primitives += primitiveCount;
    stats_.vertices += count;
    if (bytes > batch_.Capacity()) {
        // Too big to merge: straight to the stream buffer.
        DrawNow(GlDrawBatch::Draw{type, stride, count, data, bytes, traits});
        return D3D_OK;
    }
    batch_.Add(type, stride, data, count, bytes, traits);
    if (!Mergeable(type)) FlushPending();
    return D3D_OK;
}

void GlDevice::FlushPending() {
    if (batch_.Empty()) return;
    if (!MakeCurrent()) {
        batch_.Take();  // dropped: there is no context to draw them in
        return;
    }
    DrawNow(batch_.Take());
}

void GlDevice::DrawNow(const GlDrawBatch::Draw& draw) {
    UseTraits(draw.traits);
    ApplyState();
    if (gl_.feedbackUnits) feedback_.Copy(*d3d_.renderTarget->Container(), gl_.feedbackUnits);
    const GLint first = UploadVertices(draw.vertices, draw.bytes, draw.stride);
    DrawArrays(GlMode(draw.type), first, GLsizei(draw.count));
}

GlDevice::VertexTraits GlDevice::ScanVertices(D3DPRIMITIVETYPE type, const uint8_t* data, UINT count,
                                              UINT stride) const {
    VertexTraits traits;
    if (!shortcuts_) {
        traits.white = traits.opaque = false;
        return traits;
    }
    if (type == D3DPT_TRIANGLELIST && MipFilterMayBeSkipped()) {
        const GlVertexDeclaration& declaration = *d3d_.declaration;
        const GlTexelLayout layout{unsigned(declaration.PositionOffset()), unsigned(declaration.TexCoord0Offset()),
                                   stride};
        traits.steps = MeasureTexelSteps(data, count, layout, d3d_.combined, d3d_.viewport.Width, d3d_.viewport.Height);
    }
    const int offset = d3d_.declaration->DiffuseOffset();
    if (offset == GlVertexDeclaration::kNoColorBytes)
        traits.white = traits.opaque = false;
    else
        static_cast<VertexColourTraits&>(traits) = ScanDiffuse(data, count, stride, offset);
    return traits;
}

bool GlDevice::ProgramLinks(const VertexTraits& traits) {
    UseTraits(traits);
    if (!gl_.dirty && gl_.program) return gl_.program->name != 0;
    // The program ApplyState will choose, linked now (once per pair; the cache keeps failures).
    const GlShaderCode* vs = d3d_.vertexShader ? &d3d_.vertexShader->Code() : nullptr;
    const GlShaderCode* ps = d3d_.pixelShader ? &d3d_.pixelShader->Code() : nullptr;
    if (!ps) RefreshPixelKey();
    return programs_.Get(vs, ps, gl_.pixelId)->name != 0;
}

void GlDevice::UseTraits(const VertexTraits& traits) {
    const uint8_t unmipped = UnmippedStages(traits);
    if (unmipped != gl_.unmippedStages) {
        gl_.unmippedStages = unmipped;
        gl_.dirty = true;  // other samplers are bound
    }
    const bool coloursChange = traits.white != gl_.traits.white || traits.opaque != gl_.traits.opaque;
    gl_.traits = traits;
    if (!coloursChange) return;
    // The fixed-function variant and the blending may depend on them.
    gl_.dirty = true;
    gl_.pixelKeyDirty = true;
}

bool GlDevice::MipFilterMayBeSkipped() const {
    // The fixed-function stages only: a shader's coordinates are its own.
    const GlVertexDeclaration* declaration = d3d_.declaration;
    if (d3d_.vertexShader || d3d_.pixelShader || declaration->PositionOffset() < 0 ||
        declaration->TexCoord0Offset() < 0)
        return false;
    for (int s = 0; s < 8; ++s)
        if (d3d_.textures[s] && d3d_.samplerStates[s][D3DSAMP_MIPFILTER] != D3DTEXF_NONE) return true;
    return false;
}

uint8_t GlDevice::UnmippedStages(const VertexTraits& traits) const {
    if (!traits.steps.valid) return 0;
    uint8_t stages = 0;
    for (int s = 0; s < 8; ++s) {
        const DWORD* ss = d3d_.samplerStates[s];
        const GlTexture* texture = d3d_.textures[s];
        if (!texture || ss[D3DSAMP_MIPFILTER] == D3DTEXF_NONE) continue;
        // Magnification reads the first level with the magnification filter. Without mip
        // filtering a driver may still take a level of detail a hair above 0 as minification
        // and use the minification filter, on that same level: the two filters must agree.
        // A bias above 0 or a smallest level above the first would lift the level of detail.
        float bias = 0;
        std::memcpy(&bias, &ss[D3DSAMP_MIPMAPLODBIAS], sizeof bias);
        if (ss[D3DSAMP_MINFILTER] != ss[D3DSAMP_MAGFILTER] || ss[D3DSAMP_MAXMIPLEVEL] != 0 || !(bias <= 0)) continue;
        // The stage must read the coordinates measured, untransformed.
        const DWORD* ts = d3d_.stageStates[s];
        if (ts[D3DTSS_TEXCOORDINDEX] != 0 || ts[D3DTSS_TEXTURETRANSFORMFLAGS] != 0) continue;
        if (traits.steps.Magnifies(texture->Width(), texture->Height())) stages |= uint8_t(1 << s);
    }
    return stages;
}

void GlDevice::DrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (!gl_.program || !gl_.program->name) return;  // a program that did not link draws nothing
    glDrawArrays(mode, first, count);
    ++stats_.glDrawCalls;
    if (gl_.blendOff) ++stats_.unblendedDraws;
    if (gl_.unmippedStages) ++stats_.unmippedDraws;
}

GLint GlDevice::UploadVertices(const uint8_t* data, size_t bytes, UINT stride) {
    bool moved = false;
    const size_t offset = streams_.Reserve(bytes, stride, moved);
    if (moved) gl_.attributesDirty = true;  // the attributes point into the other buffer
    if (gl_.attributesDirty || stride != gl_.attributeStride || d3d_.declaration != gl_.attributeDeclaration)
        SetupAttributes(stride);
    streams_.Write(offset, VerticesForProfile(data, bytes, stride), bytes);
    ++stats_.bufferUploads;
    return GLint(offset / stride);
}

const uint8_t* GlDevice::VerticesForProfile(const uint8_t* data, size_t bytes, UINT stride) {
    if (profile_->bgraAttributes || !d3d_.declaration) return data;
    uint8_t* copy = nullptr;
    for (const D3DVERTEXELEMENT9& e : d3d_.declaration->Elements()) {
        if (e.Stream != 0 || e.Type != D3DDECLTYPE_D3DCOLOR || GlAttribLocation(e.Usage, e.UsageIndex) < 0) continue;
        if (!copy) {
            copy = Staging(bytes);
            std::memcpy(copy, data, bytes);
        }
        SwapColourBytes(copy, bytes / stride, stride, e.Offset);
    }
    return copy ? copy : data;
}

}  // namespace wendry::gpu
