/*
 * Clear zeroes only down and released, leaving lastPress and presses; Any checks all 256 codes in
 * both.
 */
#include "platform/base/KeyTables.h"

#include <cstring>

namespace wendry {

void KeyTables::Clear() {
    std::memset(down, 0, sizeof down);
    std::memset(released, 0, sizeof released);
}

bool KeyTables::Any() const {
    for (int key = 0; key < 256; ++key)
        if (down[key] || released[key]) return true;
    return false;
}

}  // namespace wendry
