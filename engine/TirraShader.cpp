// TTirraShader: shader files read through a read-only mapping and handed to the device with
// their length, so a truncated or damaged file can never make the device read past its end.
#include "engine/TirraShader.h"

#include <cstdio>

#include "engine/TirraRender.h"
#include "platform/base/FileStream.h"
#include "platform/base/MappedFile.h"

namespace wendry {

TTirraShader::TTirraShader(TTirraRender* Render) : Render(Render) {
    // The versions keep their initial values when there is no device or the caps query fails.
    D3DCAPS9 caps{};
    if (Render && Render->Device && Render->Device->GetDeviceCaps(&caps) == D3D_OK) {
        VertexShaderVersion = caps.VertexShaderVersion;
        PixelShaderVersion = caps.PixelShaderVersion;
    }
}

TTirraShader::~TTirraShader() {
    if (VertexShader) VertexShader->Release();
    if (PixelShader) PixelShader->Release();
}

void TTirraShader::LoadVertexShader(const std::string& FileName) {
    // The mapping stays open until the end of the call, which covers the device's read of the
    // shader words.
    MappedFile file(FileName);
    // The old shader goes first, so a failed load leaves the field empty.
    if (VertexShader) VertexShader->Release();
    VertexShader = nullptr;
    // The size in 32-bit words, with trailing bytes dropped: a 10-byte file gives 2 words, and a
    // file under 4 bytes gives 0 and is reported as missing or empty.
    const UINT words = static_cast<UINT>(file.Size() / 4);
    // Error is cleared on every load, so it describes only this load; without a device the load
    // ends with no shader and no error.
    Error.clear();
    if (!Render || !Render->Device) return;
    IDirect3DVertexShader9* shader = nullptr;
    if (words == 0)
        Fail(FileName, "the file is missing or empty");
    else if (Render->Device->CreateVertexShader(reinterpret_cast<const DWORD*>(file.Data()), &shader, words) == D3D_OK)
        VertexShader = shader;
    else
        Fail(FileName, std::string("the device refused the shader: ") + Render->Device->GetShaderError());
}

void TTirraShader::Fail(const std::string& FileName, const std::string& Reason) {
    // The message replaces Error and is also printed on stderr.
    Error = "Shader " + DisplayPath(FileName) + ": " + Reason;
    std::fprintf(stderr, "%s\n", Error.c_str());
}

void TTirraShader::LoadPixelShader(const std::string& FileName) {
    MappedFile file(FileName);
    if (PixelShader) PixelShader->Release();
    PixelShader = nullptr;
    const UINT words = static_cast<UINT>(file.Size() / 4);
    Error.clear();
    if (!Render || !Render->Device) return;
    IDirect3DPixelShader9* shader = nullptr;
    if (words == 0)
        Fail(FileName, "the file is missing or empty");
    else if (Render->Device->CreatePixelShader(reinterpret_cast<const DWORD*>(file.Data()), &shader, words) == D3D_OK)
        PixelShader = shader;
    else
        Fail(FileName, std::string("the device refused the shader: ") + Render->Device->GetShaderError());
}

void TTirraShader::LoadShaders(const std::string& VertexShaderFileName, const std::string& PixelShaderFileName) {
    LoadVertexShader(VertexShaderFileName);
    // A vertex-shader failure survives the pixel load clearing Error. When both loads fail, the
    // pixel shader's message is kept and the vertex shader's appears only on stderr.
    const std::string vertexError = Error;
    LoadPixelShader(PixelShaderFileName);
    if (Error.empty()) Error = vertexError;
}

void TTirraShader::SetShaderState(bool IsEnabled) {
    if (!Render) return;
    // The batch is flushed before the shaders change, so rectangles already batched are drawn with
    // the shaders they were added under.
    Render->FlushBuffer();
    if (!Render->Device) return;
    if (IsEnabled) {
        Render->Device->SetVertexShader(VertexShader);
        Render->Device->SetPixelShader(PixelShader);
    } else {
        // Null shaders return the device to its fixed-function pipeline.
        Render->Device->SetVertexShader(nullptr);
        Render->Device->SetPixelShader(nullptr);
    }
}

}  // namespace wendry
