#pragma once
// The tools' player: a small bot that looks at the world each frame and says which keys it
// holds. It dodges alien bullets and low divers, otherwise lines up under the nearest alien
// (divers first), and always holds fire. autoplay soaks the game logic with it; make_demos
// records the shipped demos with it.
#include <cmath>

#include "game/Game.h"

namespace wendry {

struct BotKeys {
    bool left = false;
    bool right = false;
    bool fire = true;
};

inline BotKeys SteerBot(const TGame& g) {
    BotKeys keys;
    const float shipX = g.Ship->X;
    // Threats: alien bullets and divers heading into the ship's column near the bottom.
    float threatX = 0;
    bool threat = false;
    for (const TBulletObj* b : g.Bullets)
        if (b->FromEnemy && b->Y > 520 && b->Y < 740 && std::fabs(b->X - shipX) < 48) {
            threat = true;
            threatX = b->X;
        }
    for (const TEnemyObj* e : g.Enemies)
        if (e->State == esDiving && e->Y > 480 && e->Y < 760 && std::fabs(e->X - shipX) < 90) {
            threat = true;
            threatX = e->X;
        }
    if (threat) {
        const bool goLeft = (threatX > shipX && shipX > 150) || shipX > 874;
        (goLeft ? keys.left : keys.right) = true;
        return keys;
    }
    float bestX = shipX, best = 1e9f;
    for (const TEnemyObj* e : g.Enemies) {
        if (e->Y < 0 || e->Y > 600) continue;
        const float score = std::fabs(e->X - shipX) - (e->State == esDiving ? 200.0f : 0.0f);
        if (score < best) {
            best = score;
            bestX = e->X;
        }
    }
    if (bestX < shipX - 6)
        keys.left = true;
    else if (bestX > shipX + 6)
        keys.right = true;
    return keys;
}

}  // namespace wendry
