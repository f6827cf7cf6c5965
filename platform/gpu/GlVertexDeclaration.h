#pragma once
// A vertex declaration of the GL device: the validated elements, each with the GL attribute
// location its usage maps to (GlAttribLocation), so fixed-function and translated vertex
// programs read the same slots.
#include <vector>

#include "platform/gpu/GlResource.h"

namespace wendry::gpu {

// One attribute location per (usage, usage index) the engine's vertices can carry; -1 for a
// combination without a slot (the element is then not fed).
int GlAttribLocation(unsigned usage, unsigned usageIndex);
inline constexpr int kAttribPosition = 0;
inline constexpr int kAttribColor0 = 2;
inline constexpr int kAttribCount = 16;

class GlVertexDeclaration final : public GlResource<IDirect3DVertexDeclaration9> {
public:
    // Null when the elements are invalid (unknown type or usage, more than 64, no end marker
    // within MAXD3DDECLLENGTH).
    static GlVertexDeclaration* Create(GlDevice* device, const D3DVERTEXELEMENT9* elements);

    HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return elements_; }
    // Bytes one vertex needs in stream 0 (the end of its furthest element).
    UINT MinStride() const { return minStride_; }
    // Where the diffuse colour (COLOR0) lies in a stream-0 vertex when it is four bytes
    // (D3DCOLOR or UBYTE4N); -1 without one; kNoColorBytes when it has another type.
    static constexpr int kNoColorBytes = -2;
    int DiffuseOffset() const { return diffuseOffset_; }
    // Every colour element that is fed is four normalised bytes, so colours lie in 0..1.
    bool ColorsAreBytes() const { return colorsAreBytes_; }
    // Where POSITION (three or four floats) and TEXCOORD0 (two or more floats) lie in a stream-0
    // vertex; -1 without one of that type.
    int PositionOffset() const { return positionOffset_; }
    int TexCoord0Offset() const { return texCoord0Offset_; }

private:
    explicit GlVertexDeclaration(GlDevice* device) : GlResource(device) {}
    std::vector<D3DVERTEXELEMENT9> elements_;  // without the end marker
    UINT minStride_ = 0;
    int diffuseOffset_ = -1;
    bool colorsAreBytes_ = true;
    int positionOffset_ = -1;
    int texCoord0Offset_ = -1;
};

// Size in bytes of one element of a declaration type (0 for an unknown type).
UINT GlDeclTypeSize(unsigned type);

}  // namespace wendry::gpu
