// Collision test shared by bullets and aliens.
#include "game/GameObj.h"

#include <cmath>

namespace wendry {

bool TGameObj::Collides(const TGameObj* other) const {
    const double dx = static_cast<double>(other->X) - X;
    const double dy = static_cast<double>(other->Y) - Y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double radii = (Width + Height) / 6.0 + (other->Width + other->Height) / 6.0;
    return radii > distance;
}

}  // namespace wendry
