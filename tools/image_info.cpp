// image_info: loads an image file the way the game loads its textures and prints what came out,
// for checking assets and for tests.
//
//   image_info [--size W H] [--colorkey KEY] [--cpu] FILE [X,Y ...]
//
// The file goes through TTirraTexture::LoadFromFile on the real GPU device (a hidden window;
// SDL's offscreen driver unless SDL_VIDEODRIVER says otherwise), and the texels are read back
// from the texture's level 0. --cpu decodes into memory laid out like the texture instead and
// needs no GPU. W x H is the sprite size handed to the loader (default: the image's own size);
// KEY is the colour key (0x00BBGGRR, decimal, 0x or $ hex; default -1, none). Output:
//
//   file data/texture/ship.tga
//   decoded TGA 32-bit 64x64 32-bit          the file's format, the decoder's size and rows
//   image 64x64                              the decoded image
//   sprite 64x64                             SpriteWidth x SpriteHeight
//   texture 64x64                            TextureWidth x TextureHeight (0x0: no loader ran)
//   level 64x64                              the Direct3D texture's size (NextPow2 of the sprite)
//   format A8R8G8B8
//   texel 0,0 FF102030                       ARGB in hex, one line per coordinate asked
//
// Exit status 0; 1 with the error's message on stderr when loading fails; 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/TextureImage.h"
#include "engine/TirraTexture.h"
#include "platform/base/Exception.h"
#include "platform/window/Window.h"

using namespace wendry;

namespace {

struct Options {
    std::string file;
    int32_t width = -1, height = -1;
    int32_t colorKey = -1;
    bool cpu = false;
    std::vector<std::pair<int, int>> texels;
};

[[noreturn]] void Usage(const char* message) {
    std::fprintf(stderr, "image_info: %s\nusage: image_info [--size W H] [--colorkey KEY] [--cpu] FILE [X,Y ...]\n",
                 message);
    std::exit(2);
}

long Number(const char* text) {
    char* end = nullptr;
    long value;
    if (text[0] == '$')
        value = std::strtol(text + 1, &end, 16);
    else
        value = std::strtol(text, &end, 0);
    if (!end || *end || end == text) Usage((std::string("not a number: ") + text).c_str());
    return value;
}

Options Parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--size" && i + 2 < argc) {
            o.width = int32_t(Number(argv[++i]));
            o.height = int32_t(Number(argv[++i]));
        } else if (arg == "--colorkey" && i + 1 < argc) {
            o.colorKey = int32_t(Number(argv[++i]));
        } else if (arg == "--cpu") {
            o.cpu = true;
        } else if (arg.rfind("--", 0) == 0) {
            Usage(("unknown option " + arg).c_str());
        } else if (o.file.empty()) {
            o.file = arg;
        } else {
            int x, y;
            char rest;
            if (std::sscanf(arg.c_str(), "%d,%d%c", &x, &y, &rest) != 2) Usage(("not a coordinate: " + arg).c_str());
            o.texels.emplace_back(x, y);
        }
    }
    if (o.file.empty()) Usage("no file given");
    return o;
}

void PrintTexels(const Options& o, const uint8_t* bits, int32_t pitch, int32_t levelWidth, int32_t levelHeight) {
    for (const auto& [x, y] : o.texels) {
        if (!bits || x < 0 || y < 0 || x >= levelWidth || y >= levelHeight) {
            std::printf("texel %d,%d outside\n", x, y);
            continue;
        }
        const uint8_t* t = bits + intptr_t(y) * pitch + intptr_t(x) * 4;
        std::printf("texel %d,%d %02X%02X%02X%02X\n", x, y, t[3], t[2], t[1], t[0]);
    }
}

int Run(const Options& o) {
    // The image's own size and format, without writing anything.
    const TextureImageKind kind = TextureImageKindOf(o.file);
    const DecodedImage image = DecodeIntoTexels(kind, o.file, 0, 0, o.colorKey, TexelTarget{});
    const int32_t spriteWidth = o.width >= 0 ? o.width : image.Width;
    const int32_t spriteHeight = o.height >= 0 ? o.height : image.Height;
    const int32_t levelWidth = NextPow2(spriteWidth), levelHeight = NextPow2(spriteHeight);

    std::printf("file %s\n", o.file.c_str());
    if (kind == TextureImageKind::None)
        std::printf("decoded none (no loader for this name)\n");
    else
        std::printf("decoded %s %dx%d %d-bit\n", image.Source.c_str(), image.Width, image.Height, image.BitsPerPixel);
    std::printf("image %dx%d\n", image.Width, image.Height);

    if (o.cpu) {
        std::vector<uint8_t> level(size_t(levelWidth) * size_t(levelHeight) * 4, 0);
        const TexelTarget target{level.data(), levelWidth * 4, levelWidth, levelHeight};
        DecodeIntoTexels(kind, o.file, spriteWidth, spriteHeight, o.colorKey, target);
        std::printf("sprite %dx%d\n", spriteWidth, spriteHeight);
        std::printf("texture %dx%d\n", kind == TextureImageKind::None ? 0 : NextPow2(image.Width),
                    kind == TextureImageKind::None ? 0 : NextPow2(image.Height));
        std::printf("level %dx%d\n", levelWidth, levelHeight);
        std::printf("format A8R8G8B8\n");
        PrintTexels(o, level.data(), levelWidth * 4, levelWidth, levelHeight);
        return 0;
    }

    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    Window::Options windowOptions;
    windowOptions.caption = "image_info";
    windowOptions.width = 64;
    windowOptions.height = 64;
    windowOptions.visible = false;
    D3DWENDRY_OPTIONS deviceOptions;
    deviceOptions.vsync = false;
    SetWendryDeviceOptions(deviceOptions);
    const std::unique_ptr<Window> window = Window::Create(windowOptions);
    TTirraRender render;
    render.Initialize(window.get(), 64, 64);
    if (!render.Device) throw Exception("no GPU device could be created (try --cpu)");
    {
        TTirraTexture texture(&render);
        texture.LoadFromFile(0, o.file, o.width >= 0 ? o.width : image.Width, o.height >= 0 ? o.height : image.Height,
                             o.colorKey);
        std::printf("sprite %dx%d\n", texture.SpriteWidth, texture.SpriteHeight);
        std::printf("texture %dx%d\n", texture.TextureWidth, texture.TextureHeight);
        IDirect3DTexture9* t = texture.ItemCount ? texture.Items[0].Texture : nullptr;
        D3DSURFACE_DESC desc{};
        if (t) t->GetLevelDesc(0, &desc);
        std::printf("level %ux%u\n", desc.Width, desc.Height);
        std::printf("format %s\n", desc.Format == D3DFMT_A8R8G8B8 ? "A8R8G8B8" : "other");
        D3DLOCKED_RECT locked{};
        if (t && SUCCEEDED(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
            PrintTexels(o, static_cast<const uint8_t*>(locked.pBits), locked.Pitch, int32_t(desc.Width),
                        int32_t(desc.Height));
            t->UnlockRect(0);
        } else {
            PrintTexels(o, nullptr, 0, 0, 0);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    try {
        return Run(options);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "image_info: %s\n", e.what());
        return 1;
    }
}
