// FNV-1a over the bytes of every field that carries the game's course.
#include "game/WorldDigest.h"

#include "game/Game.h"
#include "particles/ParticleEngine.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"

namespace wendry {
// Fnv1a hashes the raw bytes of each value in the order it is fed, so the order of this chain is
// part of the digest. Moving, adding or removing a field changes every digest, and recordings made
// with the other order would no longer match.
uint64_t WorldDigest(const TGame& g) {
    Fnv1a d;
    d << g.State << g.Level << g.Score << g.HighScore << g.BonusScore << g.AttackTime << g.AttackInterval << g.StateTime
      << g.BgScroll << g.ConvoyDir << g.ConvoyMinX << g.ConvoyMaxX << g.ConvoyRef.X << g.ConvoyRef.Y << g.Paused
      << g.GameOver << g.Shockwave.Active << g.Shockwave.X << g.Shockwave.Y << g.Shockwave.Param;
    for (const TFxPoint& light : g.Lights) d << light.Active << light.X << light.Y;
    if (const TShipObj* s = g.Ship)
        d << s->X << s->Y << s->Angle << s->Lives << s->Phase << s->LastShotTime << s->SpawnTime << s->TargetY
          << s->Visible;
    // Each list's length is hashed before its elements. Without it, lists of different lengths
    // could feed the same byte sequence, for instance one bullet fewer and one enemy more.
    d << g.Enemies.Count();
    for (const TEnemyObj* e : g.Enemies)
        d << e->X << e->Y << e->Angle << e->State << e->Kind << e->AnimPos << e->TimerStart << e->ShotsFired
          << e->Selected << e->Heading << e->Swing << e->SwingPhase << e->GridPos.X << e->GridPos.Y;
    d << g.Bullets.Count();
    for (const TBulletObj* b : g.Bullets) d << b->X << b->Y << b->Speed << b->FromEnemy << b->DX << b->DY;
    d << g.Meats.Count();
    for (const TEnemyMeats* m : g.Meats)
        for (const TMeatPiece& p : m->Pieces) d << p.X << p.Y << p.Angle << p.Pattern;
    // Particles count only while the engine exists. Each particle contributes its fields, never
    // the pointer value, which differs from run to run.
    if (g.ParticleEngine) {
        d << g.ParticleEngine->Particles.size();
        for (const TParticle* p : g.ParticleEngine->Particles) d << p->X << p->Y << p->Life << p->Color << p->Size;
    }
    // The random seed and the clock come last. Both are process-wide state rather than members of
    // TGame, yet they decide what the next frame does.
    d << RandSeed() << ElapsedMs;
    return d.Value();
}

}  // namespace wendry
