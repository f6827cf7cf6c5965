#pragma once
// A drawable image: one or more Direct3D textures, each bound to its own texture stage when the
// image is drawn, and the geometry of the sprite inside them (the image area in the top-left
// corner of a power-of-two texture and, for sprite sheets, the size of one frame). Draw
// operations bind the stages and append one rectangle to the render device's batch; nothing is
// drawn immediately. Image files are decoded in engine/TextureLoading.cpp.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/TirraRender.h"

namespace wendry {

struct TTirraTextureItem {
    IDirect3DTexture9* Texture = nullptr;  // one counted reference
    uint8_t Stage = 0;                     // the texture stage 0-7 it is bound to
};

// The smallest power of two not below N (N >= 1): 1 -> 1, 3 -> 4, 64 -> 64, 310 -> 512.
int32_t NextPow2(int32_t N);

class TTirraTexture {
public:
    TTirraRender* Render = nullptr;  // not owned; must outlive the texture
    std::vector<TTirraTextureItem> Items;
    uint8_t ItemCount = 0;
    int32_t TextureWidth = 0;
    int32_t TextureHeight = 0;
    int32_t SpriteWidth = 0;
    int32_t SpriteHeight = 0;
    int32_t PatternWidth = 0;
    int32_t PatternHeight = 0;

    explicit TTirraTexture(TTirraRender* Render);
    virtual ~TTirraTexture();
    TTirraTexture(const TTirraTexture&) = delete;
    TTirraTexture& operator=(const TTirraTexture&) = delete;

    // Appends one item holding its own reference to Texture (the caller keeps its reference).
    void AddTexture(uint8_t Stage, IDirect3DTexture9* Texture);
    // Takes an existing texture as the stage-0 image of Width x Height. The texture's reference
    // is taken over: pass a reference the caller gives away (GetRenderTargetTexture returns one).
    void AssignTexture(IDirect3DTexture9* Texture, uint16_t Width, uint16_t Height);
    // Adds one item for Stage holding the file's image (BMP, JPG, TGA or PNG by extension); the
    // image area is Width x Height. FileName is UTF-8; '\' and '/' both separate folders.
    // Throws FileError naming the file for another extension, a file that cannot be read or
    // decoded, and an image the device cannot store (a missing TGA is the placeholder instead).
    void LoadFromFile(uint8_t Stage, const std::string& FileName, int32_t Width, int32_t Height,
                      int32_t ColorKey);
    void LoadPatternFromFile(uint8_t Stage, const std::string& FileName, int32_t Width, int32_t Height,
                             int32_t PatternWidth, int32_t PatternHeight, int32_t ColorKey);

    // Binds every item's stage and unbinds the stages above the items.
    void BindStages();
    void Draw(double X, double Y, uint32_t Color);
    void DrawRot(double X, double Y, double Angle, double Scale, uint32_t Color);
    void DrawFrame(double X, double Y, uint16_t Pattern, uint32_t Color);
    void DrawFrameRot(double X, double Y, double Angle, double Scale, uint16_t Pattern, uint32_t Color);
    void DrawRect(double X1, double Y1, double X2, double Y2, double U1, double V1, double U2, double V2,
                  uint32_t Color);

private:
    // Decoders: each writes the image area into the locked level 0 (4 bytes a texel, B G R A).
    void LoadBMP(const std::string& FileName, const D3DLOCKED_RECT& Rect, int32_t ColorKey);
    void LoadJPG(const std::string& FileName, const D3DLOCKED_RECT& Rect);
    void LoadPNG(const std::string& FileName, const D3DLOCKED_RECT& Rect);
    void LoadTGA(const std::string& FileName, const D3DLOCKED_RECT& Rect);
};

}  // namespace wendry
