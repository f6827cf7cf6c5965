// Draw merging: list draws under unchanged state are concatenated in a staging area and reach
// GL as one draw when the state changes or the frame ends; their vertices go through the stream
// ring (GlStreamRing).
#include "platform/gpu/GlDevice.h"

#include <cstring>

#include "platform/gpu/GlEnumTables.h"
#include "platform/gpu/GlShader.h"
#include "platform/gpu/GlSurface.h"
#include "platform/gpu/GlTexture.h"
#include "platform/gpu/GlVertexBuffer.h"
#include "platform/gpu/GlVertexDeclaration.h"

namespace wendry::gpu {

HRESULT GlDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    if (!stream_ || stream_->Locked()) return D3DERR_INVALIDCALL;
    const UINT count = VertexCount(type, primitiveCount);
    if (count == 0 || streamStride_ == 0) return D3DERR_INVALIDCALL;
    const uint64_t begin = uint64_t(streamOffset_) + uint64_t(startVertex) * streamStride_;
    const uint64_t end = begin + uint64_t(count) * streamStride_;
    if (end > stream_->Size()) return D3DERR_INVALIDCALL;
    return Submit(type, primitiveCount, stream_->Data() + begin, streamStride_);
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride) {
    if (!vertexData || stride == 0 || VertexCount(type, primitiveCount) == 0) return D3DERR_INVALIDCALL;
    return Submit(type, primitiveCount, static_cast<const uint8_t*>(vertexData), stride);
}

HRESULT GlDevice::Submit(D3DPRIMITIVETYPE type, UINT primitiveCount, const uint8_t* data, UINT stride) {
    if (!declaration_ || stride < declaration_->MinStride()) return D3DERR_INVALIDCALL;
    const UINT count = VertexCount(type, primitiveCount);
    const size_t bytes = size_t(count) * stride;
    const bool merge = pendingVertices_ > 0 && Mergeable(type) && type == pendingType_ && stride == pendingStride_ &&
                       stagingUsed_ + bytes <= staging_.size();
    if (!merge) FlushPending();
    const VertexTraits traits = ScanVertices(data, count, stride);
    // Stages that cannot be linked into a program would draw nothing: the draw fails instead.
    // (A merged draw has the state of the one before it, which linked.)
    if (!merge) {
        if (!MakeCurrent()) return D3DERR_DEVICELOST;
        if (!ProgramLinks(traits)) return D3DERR_INVALIDCALL;
    }
    ++stats_.drawPrimitiveCalls;
    stats_.primitives += primitiveCount;
    stats_.vertices += count;
    if (bytes > staging_.size()) {
        // Too big to stage: straight to the stream buffer.
        UseTraits(traits);
        ApplyState();
        if (feedbackUnits_) feedback_.Copy(*renderTarget_->Container(), feedbackUnits_);
        const GLint first = UploadVertices(data, bytes, stride);
        DrawArrays(GlMode(type), first, GLsizei(count));
        return D3D_OK;
    }
    std::memcpy(staging_.data() + stagingUsed_, data, bytes);
    if (stagingUsed_ == 0) pendingTraits_ = traits;
    pendingTraits_.white = pendingTraits_.white && traits.white;
    pendingTraits_.opaque = pendingTraits_.opaque && traits.opaque;
    stagingUsed_ += bytes;
    pendingVertices_ += count;
    pendingType_ = type;
    pendingStride_ = stride;
    if (!Mergeable(type)) FlushPending();
    return D3D_OK;
}

void GlDevice::FlushPending() {
    if (pendingVertices_ == 0) return;
    const UINT count = pendingVertices_;
    pendingVertices_ = 0;
    if (!MakeCurrent()) {
        stagingUsed_ = 0;
        return;
    }
    UseTraits(pendingTraits_);
    ApplyState();
    if (feedbackUnits_) feedback_.Copy(*renderTarget_->Container(), feedbackUnits_);
    const GLint first = UploadVertices(staging_.data(), stagingUsed_, pendingStride_);
    stagingUsed_ = 0;
    DrawArrays(GlMode(pendingType_), first, GLsizei(count));
}

GlDevice::VertexTraits GlDevice::ScanVertices(const uint8_t* data, UINT count, UINT stride) const {
    VertexTraits traits;
    if (!shortcuts_) return VertexTraits{false, false};
    const int offset = declaration_->DiffuseOffset();
    if (offset < 0) return traits;  // no diffuse colour: the fixed-function default is white
    if (offset == GlVertexDeclaration::kNoColorBytes) return VertexTraits{false, false};
    const uint8_t* colour = data + offset;
    uint32_t all = 0xFFFFFFFFu, alphas = 0xFF000000u;
    for (UINT i = 0; i < count; ++i, colour += stride) {
        uint32_t value;
        std::memcpy(&value, colour, sizeof value);
        all &= value;
        alphas &= value;
    }
    traits.white = all == 0xFFFFFFFFu;
    traits.opaque = alphas == 0xFF000000u;
    return traits;
}

bool GlDevice::ProgramLinks(const VertexTraits& traits) {
    UseTraits(traits);
    if (!dirty_ && program_) return program_->name != 0;
    // The program ApplyState will choose, linked now (once per pair; the cache keeps failures).
    const GlShaderCode* vs = vertexShader_ ? &vertexShader_->Code() : nullptr;
    const GlShaderCode* ps = pixelShader_ ? &pixelShader_->Code() : nullptr;
    if (!ps) RefreshPixelKey();
    return programs_.Get(vs, ps, pixelId_)->name != 0;
}

void GlDevice::UseTraits(const VertexTraits& traits) {
    if (traits.white == appliedTraits_.white && traits.opaque == appliedTraits_.opaque) return;
    appliedTraits_ = traits;
    // The fixed-function variant and the blending may depend on them.
    dirty_ = true;
    pixelKeyDirty_ = true;
}

void GlDevice::DrawArrays(GLenum mode, GLint first, GLsizei count) {
    if (!program_ || !program_->name) return;  // a program that did not link draws nothing
    glDrawArrays(mode, first, count);
    ++stats_.glDrawCalls;
    if (blendOff_) ++stats_.unblendedDraws;
}

GLint GlDevice::UploadVertices(const uint8_t* data, size_t bytes, UINT stride) {
    bool moved = false;
    const size_t offset = streams_.Reserve(bytes, stride, moved);
    if (moved) attributesDirty_ = true;  // the attributes point into the other buffer
    if (attributesDirty_ || stride != attributeStride_ || declaration_ != attributeDeclaration_) SetupAttributes(stride);
    streams_.Write(offset, data, bytes);
    ++stats_.bufferUploads;
    return GLint(offset / stride);
}

}  // namespace wendry::gpu
