// The post-effect composition (see PostEffects.h). Every shader switch and target change below
// flushes the render device's batch first, so each full-screen draw is drawn with the shader
// that was on when it was added.
#include "engine/PostEffects.h"

#include "engine/TirraRender.h"
#include "engine/TirraShader.h"
#include "engine/TirraTexture.h"

namespace wendry {

void TPostEffects::BeginScene() const { Render->RenderToTarget(true, SceneTarget); }

void TPostEffects::Compose(const TShockwave* Wave) const {
    Render->RenderToTarget(false, SceneTarget);
    if (ReduceFlashing) {
        // Opaque, as the shaders' output is (their alpha is 1): the scene target's own alpha
        // must not blend the copy with what the back buffer held.
        const TTirraBlendMode saved = Render->BlendMode;
        Render->SetBlendMode(bmNone);
        SceneTexture->Draw(0, 0, 0xFFFFFFFF);
        Render->SetBlendMode(saved);
        return;
    }
    if (!Wave) {
        Bloom->SetShaderState(true);
        SceneTexture->Draw(0, 0, 0xFFFFFFFF);
        Bloom->SetShaderState(false);
        return;
    }
    // Bloom from the scene target into the second target...
    Bloom->SetShaderState(true);
    Render->RenderToTarget(true, BloomTarget);
    SceneTexture->Draw(0, 0, 0xFFFFFFFF);
    Render->RenderToTarget(false, BloomTarget);
    Bloom->SetShaderState(false);
    // ...then the shockwave distorts the bloomed scene onto the back buffer, with its centre and
    // age in c0 (the fourth component is unused).
    const float centreAndAge[4] = {Wave->X, Wave->Y, Wave->Age, 0.0f};
    Render->SetPixelShaderConstants(0, centreAndAge, 1);
    Shockwave->SetShaderState(true);
    BloomTexture->Draw(0, 0, 0xFFFFFFFF);
    Shockwave->SetShaderState(false);
}

}  // namespace wendry
