#pragma once
// A vertex shader and a pixel shader, each created from a file of Direct3D 9 shader tokens, and
// switched on and off around groups of rectangles in the render device's batch. Loading never
// throws: a missing, empty or refused file leaves that shader empty and Error says why (the
// game's start-up makes that fatal). An empty shader binds nothing, so the rectangles fall back
// to the fixed-function stages.
#include <cstdint>
#include <string>

#include "platform/gpu/D3D9.h"

namespace wendry {

class TTirraRender;

class TTirraShader {
public:
    IDirect3DVertexShader9* VertexShader = nullptr;  // counted reference, null when empty
    IDirect3DPixelShader9* PixelShader = nullptr;    // counted reference, null when empty
    TTirraRender* Render = nullptr;                  // not owned; outlives this object
    uint32_t VertexShaderVersion = 0;                // the device's capabilities at creation
    uint32_t PixelShaderVersion = 0;
    // Why the last load left a shader empty ("" after a load that worked), with the device's
    // own reason when it refused the shader; also on stderr.
    std::string Error;

    explicit TTirraShader(TTirraRender* Render);
    ~TTirraShader();  // releases both shaders
    TTirraShader(const TTirraShader&) = delete;
    TTirraShader& operator=(const TTirraShader&) = delete;

    void LoadVertexShader(const std::string& FileName);
    void LoadPixelShader(const std::string& FileName);
    void LoadShaders(const std::string& VertexShaderFileName, const std::string& PixelShaderFileName);
    // Flushes the batch, then binds this object's two shaders (an empty one binds none of its
    // kind), or unbinds both kinds whoever bound them.
    void SetShaderState(bool IsEnabled);

private:
    void Fail(const std::string& FileName, const std::string& Reason);
};

}  // namespace wendry
