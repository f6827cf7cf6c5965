#pragma once
// The post-effect composition of a frame. The scene is drawn into a render target; from there it
// reaches the back buffer through the bloom shader, or, while a shockwave runs, is bloomed into
// a second target first and distorted from that one by the shockwave shader. Everything drawn
// after Compose (texts, overlays) goes to the back buffer untouched by either effect.
//
// With flashing reduced (the player's setting) neither runs: the bloom's glow flares over the
// whole screen when an explosion fills it with bright particles, and the shockwave shakes the
// picture. The scene is copied as drawn, and a frame under a shockwave is the frame without one.
//
// Depends on the render device, two of its render-target slots with the textures that wrap
// them, and the two pixel shaders; owns none of them. Made on the stack each frame: it is only
// the list of what the composition draws with.
#include <cstdint>

namespace wendry {

class TTirraRender;
class TTirraShader;
class TTirraTexture;

// A running shockwave: its centre in pixels and its age in seconds, the shockwave shader's c0.
struct TShockwave {
    float X = 0, Y = 0, Age = 0;
};

class TPostEffects {
public:
    TTirraRender* Render = nullptr;
    uint8_t SceneTarget = 0;                // the slot the scene is drawn into
    uint8_t BloomTarget = 1;                // the slot of the bloomed scene, under a shockwave
    TTirraTexture* SceneTexture = nullptr;  // wraps SceneTarget's texture
    TTirraTexture* BloomTexture = nullptr;  // wraps BloomTarget's texture
    TTirraShader* Bloom = nullptr;
    TTirraShader* Shockwave = nullptr;
    bool ReduceFlashing = false;            // no bloom, no shockwave: the scene as drawn

    // Sends what is drawn next, the scene, into the scene target.
    void BeginScene() const;
    // Ends the scene and draws it onto the back buffer: bloomed, then distorted by `Wave` unless
    // that is null (neither with ReduceFlashing). A device call that fails is said once on stderr by the render device, and the
    // frame goes on (a refused c0 leaves the shockwave where it was last).
    void Compose(const TShockwave* Wave) const;
};

}  // namespace wendry
