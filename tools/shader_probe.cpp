// shader_probe: draws one quad through the real GPU device with the given shaders, constants,
// textures and vertex values, and prints the RGBA of chosen pixels (and optionally the frame).
//
//   shader_probe [options] --at X,Y [--at X,Y ...]
//     --vs FILE / --ps FILE   shader files: token streams (.bin), or assembly (.asm) assembled here;
//                             without --vs the pixel shader runs behind fixed-function vertex
//                             processing, without --ps the fixed-function stages colour the quad
//     --vc N=x,y,z,w          vertex float constant cN (also --vi N=a,b,c,d, --vb N=0|1)
//     --pc N=x,y,z,w          pixel float constant cN (also --pi, --pb)
//     --projection            the render device's projection matrix into c0-c3, as the game does
//     --texture S=FILE.png    texture on stage S; --solid S=AARRGGBB a 4x4 texture of one colour
//     --rect X1,Y1,X2,Y2      the quad in pixels (default: the whole target)
//     --uv U1,V1,U2,V2        its texture coordinates (default 0,0,1,1)
//     --angle DEG             rotation about the quad's centre, clockwise on screen
//     --color AARRGGBB        vertex colour (default FFFFFFFF)
//     --clear AARRGGBB        background (default FF000000)
//     --blend N               the render device's blend mode (default 0, opaque)
//     --size WxH              back buffer (default 1024x768)
//     --png FILE              also write the frame as PNG
// Output: one line "X Y R G B A" (0..255) per --at. Exit status 1 when a shader fails to load,
// 2 for bad arguments. Needs a GL 3.3 context; draws headless, on SDL's offscreen driver unless
// SDL_VIDEODRIVER names another.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/TirraRender.h"
#include "engine/TirraShader.h"
#include "platform/gpu/D3D9.h"
#include "platform/gpu/shader/ShaderAssembler.h"
#include "platform/image/Bitmap.h"
#include "platform/image/PngFile.h"
#include "platform/window/Window.h"

namespace {

using namespace wendry;

[[noreturn]] void Bad(const std::string& what) {
    std::fprintf(stderr, "shader_probe: %s\n", what.c_str());
    std::exit(2);
}

std::vector<double> Numbers(const std::string& text, size_t want) {
    std::vector<double> v;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        char* end = nullptr;
        const double d = std::strtod(item.c_str(), &end);
        if (item.empty() || *end) Bad("bad number '" + item + "' in '" + text + "'");
        v.push_back(d);
    }
    if (v.size() != want) Bad("'" + text + "' needs " + std::to_string(want) + " numbers");
    return v;
}

uint32_t Colour(const std::string& text) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || *end || text.size() > 8) Bad("bad colour '" + text + "'");
    return static_cast<uint32_t>(v);
}

// "N=rest" -> N and rest.
std::pair<unsigned, std::string> Indexed(const std::string& text) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) Bad("expected N=... in '" + text + "'");
    // The number's text must outlive the parse: end points into it.
    const std::string number = text.substr(0, eq);
    char* end = nullptr;
    const unsigned long n = std::strtoul(number.c_str(), &end, 10);
    if (*end || n > 255) Bad("bad register number in '" + text + "'");
    return {static_cast<unsigned>(n), text.substr(eq + 1)};
}

struct Constants {
    std::vector<std::pair<unsigned, std::vector<double>>> f, i, b;
};

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Assembly files are assembled here; anything else is loaded through TTirraShader like the game.
bool LoadShader(TTirraShader& shader, TTirraRender& render, const std::string& file, bool vertex) {
    if (!EndsWith(file, ".asm")) {
        if (vertex) shader.LoadVertexShader(file);
        else shader.LoadPixelShader(file);
        if (vertex ? !shader.VertexShader : !shader.PixelShader) {
            std::fprintf(stderr, "%s: the device did not accept the shader\n", file.c_str());
            return false;
        }
        return true;
    }
    std::ifstream f(file);
    if (!f) {
        std::fprintf(stderr, "%s: cannot open\n", file.c_str());
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    const auto a = shader::AssembleShader(ss.str());
    if (!a.ok) {
        std::fprintf(stderr, "%s: %s\n", file.c_str(), a.error.c_str());
        return false;
    }
    HRESULT hr;
    if (vertex) hr = render.Device->CreateVertexShader(a.tokens.data(), &shader.VertexShader, static_cast<UINT>(a.tokens.size()));
    else hr = render.Device->CreatePixelShader(a.tokens.data(), &shader.PixelShader, static_cast<UINT>(a.tokens.size()));
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s: the device did not accept the shader\n", file.c_str());
        return false;
    }
    return true;
}

IDirect3DTexture9* MakeTexture(IDirect3DDevice9* device, const Bitmap& image) {
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(static_cast<UINT>(image.Width()), static_cast<UINT>(image.Height()), 1, 0,
                                     D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)))
        return nullptr;
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (int y = 0; y < image.Height(); ++y) {
            auto* row = static_cast<uint8_t*>(locked.pBits) + static_cast<size_t>(y) * static_cast<size_t>(locked.Pitch);
            for (int x = 0; x < image.Width(); ++x) {
                const uint32_t argb = image.Pixel(x, y);
                std::memcpy(row + static_cast<size_t>(x) * 4, &argb, 4);
            }
        }
        texture->UnlockRect(0);
    }
    return texture;
}

}  // namespace

int main(int argc, char** argv) {
    std::string vsFile, psFile, pngFile;
    Constants vc, pc;
    bool projection = false;
    std::vector<std::pair<unsigned, std::string>> textureFiles;
    std::vector<std::pair<unsigned, uint32_t>> solids;
    std::vector<double> rect, uv = {0, 0, 1, 1};
    std::vector<std::pair<int, int>> probes;
    double angle = 0;
    uint32_t colour = 0xFFFFFFFF, clear = 0xFF000000;
    int blend = 0, width = 1024, height = 768;

    for (int i = 1; i < argc; ++i) {
        const std::string opt = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Bad(opt + " needs a value");
            return argv[++i];
        };
        if (opt == "--vs") vsFile = value();
        else if (opt == "--ps") psFile = value();
        else if (opt == "--vc" || opt == "--pc" || opt == "--vi" || opt == "--pi") {
            auto [n, rest] = Indexed(value());
            Constants& c = opt[2] == 'v' ? vc : pc;
            (opt[3] == 'c' ? c.f : c.i).push_back({n, Numbers(rest, 4)});
        } else if (opt == "--vb" || opt == "--pb") {
            auto [n, rest] = Indexed(value());
            (opt[2] == 'v' ? vc : pc).b.push_back({n, Numbers(rest, 1)});
        } else if (opt == "--projection") projection = true;
        else if (opt == "--texture") {
            auto [n, rest] = Indexed(value());
            textureFiles.push_back({n, rest});
        } else if (opt == "--solid") {
            auto [n, rest] = Indexed(value());
            solids.push_back({n, Colour(rest)});
        } else if (opt == "--rect") rect = Numbers(value(), 4);
        else if (opt == "--uv") uv = Numbers(value(), 4);
        else if (opt == "--angle") angle = Numbers(value(), 1)[0];
        else if (opt == "--color") colour = Colour(value());
        else if (opt == "--clear") clear = Colour(value());
        else if (opt == "--blend") blend = static_cast<int>(Numbers(value(), 1)[0]);
        else if (opt == "--size") {
            const std::string v = value();
            if (std::sscanf(v.c_str(), "%dx%d", &width, &height) != 2 || width < 1 || height < 1 || width > 4096 ||
                height > 4096)
                Bad("bad size '" + v + "'");
        } else if (opt == "--png") pngFile = value();
        else if (opt == "--at") {
            const auto v = Numbers(value(), 2);
            probes.push_back({static_cast<int>(v[0]), static_cast<int>(v[1])});
        } else Bad("unknown option " + opt);
    }
    if (probes.empty() && pngFile.empty()) Bad("nothing to report: give --at X,Y or --png FILE");
    if (rect.empty()) rect = {0, 0, static_cast<double>(width), static_cast<double>(height)};

    D3DWENDRY_OPTIONS options;
    options.vsync = false;
    SetWendryDeviceOptions(options);
    // Asked for by name: the window refuses a driver that shows nothing unless it was.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Window::Options windowOptions;
    windowOptions.caption = "shader_probe";
    windowOptions.width = width;
    windowOptions.height = height;
    windowOptions.visible = false;
    std::unique_ptr<Window> window = Window::Create(windowOptions);
    int status = 0;
    {
        TTirraRender render;
        render.Initialize(window.get(), width, height);
        if (!render.Device) {
            std::fprintf(stderr, "shader_probe: no GPU device\n");
            return 1;
        }
        IDirect3DDevice9* device = render.Device;
        std::vector<IDirect3DTexture9*> textures;
        for (auto& [stage, file] : textureFiles) {
            IDirect3DTexture9* t = nullptr;
            try {
                t = MakeTexture(device, LoadPng(file));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s\n", e.what());
                return 1;
            }
            textures.push_back(t);
            render.SetTexture(static_cast<uint8_t>(stage), t);
        }
        for (auto& [stage, argb] : solids) {
            Bitmap b(4, 4, PixelFormat::Bits32);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) std::memcpy(b.Row(y) + x * 4, &argb, 4);
            IDirect3DTexture9* t = MakeTexture(device, b);
            textures.push_back(t);
            render.SetTexture(static_cast<uint8_t>(stage), t);
        }
        {
            TTirraShader shader(&render);
            if (!vsFile.empty() && !LoadShader(shader, render, vsFile, true)) status = 1;
            if (!psFile.empty() && !LoadShader(shader, render, psFile, false)) status = 1;
            if (status == 0) {
                if (projection) {
                    D3DMATRIX m{};
                    device->GetTransform(D3DTS_PROJECTION, &m);
                    device->SetVertexShaderConstantF(0, &m.m[0][0], 4);
                }
                for (auto& [n, v] : vc.f) {
                    const float f[4] = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
                    device->SetVertexShaderConstantF(n, f, 1);
                }
                for (auto& [n, v] : pc.f) {
                    const float f[4] = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
                    device->SetPixelShaderConstantF(n, f, 1);
                }
                for (auto& [n, v] : vc.i) {
                    const int k[4] = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
                    device->SetVertexShaderConstantI(n, k, 1);
                }
                for (auto& [n, v] : pc.i) {
                    const int k[4] = {int(v[0]), int(v[1]), int(v[2]), int(v[3])};
                    device->SetPixelShaderConstantI(n, k, 1);
                }
                for (auto& [n, v] : vc.b) {
                    const BOOL b = v[0] != 0;
                    device->SetVertexShaderConstantB(n, &b, 1);
                }
                for (auto& [n, v] : pc.b) {
                    const BOOL b = v[0] != 0;
                    device->SetPixelShaderConstantB(n, &b, 1);
                }
                render.BeginRender();
                device->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
                render.SetBlendMode(static_cast<TTirraBlendMode>(blend));
                shader.SetShaderState(true);
                if (angle != 0) {
                    // AddRectRot puts the turned rectangle's centre on (X1, Y1): shift it by half
                    // its size so it stays where --rect says.
                    const double hw = (rect[2] - rect[0]) / 2, hh = (rect[3] - rect[1]) / 2;
                    render.AddRectRot(rect[0] + hw, rect[1] + hh, rect[2] + hw, rect[3] + hh, angle, 1.0, uv[0], uv[1],
                                      uv[2], uv[3], colour);
                } else {
                    render.AddRect(rect[0], rect[1], rect[2], rect[3], uv[0], uv[1], uv[2], uv[3], colour);
                }
                shader.SetShaderState(false);
                std::vector<uint8_t> rgba;
                UINT w = 0, h = 0;
                device->ReadPixels(nullptr, rgba, &w, &h);
                for (auto [x, y] : probes) {
                    if (x < 0 || y < 0 || x >= int(w) || y >= int(h)) {
                        std::printf("%d %d outside\n", x, y);
                        continue;
                    }
                    const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + static_cast<size_t>(x)) * 4];
                    std::printf("%d %d %d %d %d %d\n", x, y, p[0], p[1], p[2], p[3]);
                }
                if (!pngFile.empty()) {
                    Bitmap out(static_cast<int>(w), static_cast<int>(h), PixelFormat::Bits32);
                    for (UINT y = 0; y < h; ++y)
                        for (UINT x = 0; x < w; ++x) {
                            const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                            uint8_t* q = out.Row(static_cast<int>(y)) + x * 4;
                            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
                        }
                    try {
                        SavePng(out, pngFile);
                    } catch (const std::exception& e) {
                        std::fprintf(stderr, "%s\n", e.what());
                        status = 1;
                    }
                }
                render.EndRender();
            }
        }
        for (IDirect3DTexture9* t : textures)
            if (t) t->Release();
    }
    return status;
}
