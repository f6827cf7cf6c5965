#pragma once
// The keyboard as the game sees it: which keys are held, and which went up since their consumer
// last looked. Indexed by virtual-key code; the window's event handling writes them, the game
// and the shell read (and clear) them.
#include <cstdint>

namespace wendry {

struct KeyTables {
    uint8_t down[256] = {};      // 1 while the key is held
    uint8_t released[256] = {};  // 1 once the key went up, until a consumer clears it

    // The last key or pad button pressed, as the platform names it (the options screen binds
    // it): an SDL scancode, or an SDL controller button when fromPad. presses counts every new
    // press, so a consumer notices one by comparing it with the count it saw before.
    struct Press {
        uint16_t id = 0;
        bool fromPad = false;
        bool altHeld = false;
    };
    Press lastPress;
    uint32_t presses = 0;

    void Clear();
    // Whether any key is held or has been released since the tables were last cleared.
    bool Any() const;
};

}  // namespace wendry
