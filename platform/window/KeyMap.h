#pragma once
// SDL keycode -> Windows virtual-key code: the one table of key translation. The game indexes
// its key tables with virtual-key codes (0x20 space, 0x25 left arrow, 0x70 F1, ...).
#include <cstdint>

namespace wendry {

class KeyMap {
public:
    // 0 for keys that have no virtual-key code (they are not reported to the game).
    static uint8_t VirtualKey(int32_t sdlKeycode);
};

}  // namespace wendry
