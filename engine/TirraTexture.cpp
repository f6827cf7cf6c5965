// Drawable images: the texture items and their stages, and the draw operations that append
// one rectangle each to the render device's batch. Image decoding is in TextureLoading.cpp.
#include "engine/TirraTexture.h"

namespace wendry {

TTirraTexture::TTirraTexture(TTirraRender* Render) : Render(Render) {}

TTirraTexture::~TTirraTexture() {
    for (TTirraTextureItem& item : Items)
        if (item.Texture) item.Texture->Release();
}

void TTirraTexture::AddTexture(uint8_t Stage, IDirect3DTexture9* Texture) {
    if (Texture) Texture->AddRef();
    Items.push_back(TTirraTextureItem{Texture, Stage});
    ItemCount = static_cast<uint8_t>(Items.size());
}

void TTirraTexture::AssignTexture(IDirect3DTexture9* Texture, uint16_t Width, uint16_t Height) {
    AddTexture(0, Texture);
    if (Texture) Texture->Release();  // the caller's reference now belongs to the item
    TextureWidth = Width;
    TextureHeight = Height;
    SpriteWidth = Width;
    SpriteHeight = Height;
}

void TTirraTexture::BindStages() {
    if (!Render) return;
    for (const TTirraTextureItem& item : Items) Render->SetTexture(item.Stage, item.Texture);
    for (size_t stage = Items.size(); stage < 8; ++stage) Render->SetTexture(static_cast<uint8_t>(stage), nullptr);
}

void TTirraTexture::Draw(double X, double Y, uint32_t Color) {
    // Nothing loaded yet: there is no image to show, and the texture coordinates would divide
    // by zero.
    if (!Render || TextureWidth <= 0 || TextureHeight <= 0) return;
    BindStages();
    Render->AddRect(X - 0.5, Y - 0.5, X - 0.5 + SpriteWidth, Y - 0.5 + SpriteHeight, 0, 0,
                    double(SpriteWidth) / TextureWidth, double(SpriteHeight) / TextureHeight, Color);
}

void TTirraTexture::DrawRot(double X, double Y, double Angle, double Scale, uint32_t Color) {
    if (!Render || TextureWidth <= 0 || TextureHeight <= 0) return;
    BindStages();
    Render->AddRectRot(X - 0.5, Y - 0.5, X - 0.5 + SpriteWidth, Y - 0.5 + SpriteHeight, Angle, Scale, 0, 0,
                       double(SpriteWidth) / TextureWidth, double(SpriteHeight) / TextureHeight, Color);
}

void TTirraTexture::DrawFrame(double X, double Y, uint16_t Pattern, uint32_t Color) {
    // Not a sprite sheet (no frame size, or frames wider than the image): no frame to pick.
    if (!Render || TextureWidth <= 0 || TextureHeight <= 0 || PatternWidth <= 0 || PatternHeight <= 0 ||
        SpriteWidth < PatternWidth)
        return;
    BindStages();
    const int32_t framesPerRow = SpriteWidth / PatternWidth;
    const double px = double(Pattern % framesPerRow) * PatternWidth;
    const double py = double(Pattern / framesPerRow) * PatternHeight;
    Render->AddRect(X - 0.5, Y - 0.5, X - 0.5 + PatternWidth, Y - 0.5 + PatternHeight, px / TextureWidth,
                    py / TextureHeight, (px + PatternWidth) / TextureWidth, (py + PatternHeight) / TextureHeight,
                    Color);
}

void TTirraTexture::DrawFrameRot(double X, double Y, double Angle, double Scale, uint16_t Pattern, uint32_t Color) {
    if (!Render || TextureWidth <= 0 || TextureHeight <= 0 || PatternWidth <= 0 || PatternHeight <= 0 ||
        SpriteWidth < PatternWidth)
        return;
    BindStages();
    const int32_t framesPerRow = SpriteWidth / PatternWidth;
    const double px = double(Pattern % framesPerRow) * PatternWidth;
    const double py = double(Pattern / framesPerRow) * PatternHeight;
    Render->AddRectRot(X - 0.5, Y - 0.5, X - 0.5 + PatternWidth, Y - 0.5 + PatternHeight, Angle, Scale,
                       px / TextureWidth, py / TextureHeight, (px + PatternWidth) / TextureWidth,
                       (py + PatternHeight) / TextureHeight, Color);
}

void TTirraTexture::DrawRect(double X1, double Y1, double X2, double Y2, double U1, double V1, double U2, double V2,
                             uint32_t Color) {
    if (!Render) return;
    BindStages();
    Render->AddRect(X1 - 0.5, Y1 - 0.5, X2 - 0.5, Y2 - 0.5, U1, V1, U2, V2, Color);
}

}  // namespace wendry
