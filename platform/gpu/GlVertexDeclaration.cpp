// Vertex declarations: element validation and the fixed attribute slots by usage.
#include "platform/gpu/GlVertexDeclaration.h"

namespace wendry::gpu {

// Each usage gets a fixed slot. COLOR0 and COLOR1 map to 2 and 3, TEXCOORD0 to TEXCOORD7 map to 4
// to 11, and PSIZE and FOG share 15. For example, TEXCOORD3 gives 4 + 3 = 7. Any usage index past
// those ranges gives -1, so every slot stays below kAttribCount.
int GlAttribLocation(unsigned usage, unsigned usageIndex) {
    switch (usage) {
    case D3DDECLUSAGE_POSITION: return usageIndex == 0 ? 0 : -1;
    case D3DDECLUSAGE_NORMAL: return usageIndex == 0 ? 1 : -1;
    case D3DDECLUSAGE_COLOR: return usageIndex < 2 ? 2 + static_cast<int>(usageIndex) : -1;
    case D3DDECLUSAGE_TEXCOORD: return usageIndex < 8 ? 4 + static_cast<int>(usageIndex) : -1;
    case D3DDECLUSAGE_TANGENT: return usageIndex == 0 ? 12 : -1;
    case D3DDECLUSAGE_BINORMAL: return usageIndex == 0 ? 13 : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? 14 : -1;
    case D3DDECLUSAGE_PSIZE:
    case D3DDECLUSAGE_FOG: return usageIndex == 0 ? 15 : -1;
    default: return -1;
    }
}

// A type this switch does not list gives 0, and Create rejects an element with that size.
UINT GlDeclTypeSize(unsigned type) {
    switch (type) {
    case D3DDECLTYPE_FLOAT1: return 4;
    case D3DDECLTYPE_FLOAT2: return 8;
    case D3DDECLTYPE_FLOAT3: return 12;
    case D3DDECLTYPE_FLOAT4: return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N: return 4;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N: return 8;
    default: return 0;
    }
}

GlVertexDeclaration* GlVertexDeclaration::Create(GlDevice* device, const D3DVERTEXELEMENT9* elements) {
    if (!elements) return nullptr;
    std::vector<D3DVERTEXELEMENT9> list;
    UINT minStride = 0;
    // The walk stops at the element whose Stream is 0xFF. If no such marker appears within
    // MAXD3DDECLLENGTH entries, Create returns null instead of reading further.
    for (UINT i = 0;; ++i) {
        if (i >= MAXD3DDECLLENGTH) return nullptr;
        const D3DVERTEXELEMENT9& e = elements[i];
        if (e.Stream == 0xFF) break;
        const UINT size = GlDeclTypeSize(e.Type);
        if (size == 0 || e.Usage > D3DDECLUSAGE_SAMPLE || e.Method != D3DDECLMETHOD_DEFAULT) return nullptr;
        // Only stream 0 sets the stride, and elements may come in any order, so the largest end
        // wins. For example, FLOAT3 at offset 0 and D3DCOLOR at offset 24 give a stride of 28.
        if (e.Stream == 0 && e.Offset + size > minStride) minStride = e.Offset + size;
        list.push_back(e);
    }
    auto* declaration = new GlVertexDeclaration(device);
    declaration->elements_ = std::move(list);
    declaration->minStride_ = minStride;
    // This second pass runs over the accepted list. When two elements match the same test, the
    // later one overwrites the offset the earlier one set.
    for (const D3DVERTEXELEMENT9& e : declaration->elements_) {
        const bool floats3 = e.Type == D3DDECLTYPE_FLOAT3 || e.Type == D3DDECLTYPE_FLOAT4;
        if (e.Stream == 0 && e.UsageIndex == 0 && e.Usage == D3DDECLUSAGE_POSITION && floats3)
            declaration->positionOffset_ = int(e.Offset);
        if (e.Stream == 0 && e.UsageIndex == 0 && e.Usage == D3DDECLUSAGE_TEXCOORD &&
            (floats3 || e.Type == D3DDECLTYPE_FLOAT2))
            declaration->texCoord0Offset_ = int(e.Offset);
        // Colour elements in other streams, or with an index that has no attribute slot, are
        // skipped. They therefore never clear colorsAreBytes_.
        if (e.Usage != D3DDECLUSAGE_COLOR || e.Stream != 0 || GlAttribLocation(e.Usage, e.UsageIndex) < 0) continue;
        const bool bytes = e.Type == D3DDECLTYPE_D3DCOLOR || e.Type == D3DDECLTYPE_UBYTE4N;
        if (!bytes) declaration->colorsAreBytes_ = false;
        // A COLOR0 element that is not four bytes marks its offset as kNoColorBytes rather than
        // leaving -1, so callers can tell "no diffuse" apart from "diffuse of another type".
        if (e.UsageIndex == 0) declaration->diffuseOffset_ = bytes ? int(e.Offset) : kNoColorBytes;
    }
    return declaration;
}

// The count includes the end marker. A call with null elements writes only the count, so the
// caller can size its array first and call again.
HRESULT GlVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
    if (!count) return D3DERR_INVALIDCALL;
    const UINT total = static_cast<UINT>(elements_.size()) + 1;
    if (elements) {
        for (size_t i = 0; i < elements_.size(); ++i) elements[i] = elements_[i];
        elements[elements_.size()] = D3DDECL_END();
    }
    *count = total;
    return D3D_OK;
}

}  // namespace wendry::gpu
