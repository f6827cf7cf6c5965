#pragma once
// Orders aliens by state, so that after a sort the aliens in formation come first and the
// launching, diving and returning ones follow (they are drawn over the formation).
#include "game/EnemyObj.h"

namespace wendry {

class TEnemyComparer {
public:
    int Compare(const TEnemyObj* left, const TEnemyObj* right) const {
        if (left->State < right->State) return -1;
        if (left->State > right->State) return 1;
        return 0;
    }
};

}  // namespace wendry
