#pragma once
// Keyboard events for tests, as SDL delivers them: the key's code and the physical key behind
// it (its scancode), which the bindings go by. The scancode is the key's place on a US layout,
// worked out here rather than asked of SDL, whose keymap exists only while its video runs.
#include <SDL.h>

namespace wendry::test {

inline SDL_Scancode UsScancode(SDL_Keycode key) {
    if (key & SDLK_SCANCODE_MASK) return static_cast<SDL_Scancode>(key & ~SDLK_SCANCODE_MASK);
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (key - SDLK_a));
    if (key >= SDLK_1 && key <= SDLK_9) return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (key - SDLK_1));
    switch (key) {
        case SDLK_0: return SDL_SCANCODE_0;
        case SDLK_RETURN: return SDL_SCANCODE_RETURN;
        case SDLK_ESCAPE: return SDL_SCANCODE_ESCAPE;
        case SDLK_BACKSPACE: return SDL_SCANCODE_BACKSPACE;
        case SDLK_TAB: return SDL_SCANCODE_TAB;
        case SDLK_SPACE: return SDL_SCANCODE_SPACE;
        default: return SDL_SCANCODE_UNKNOWN;
    }
}

// A key pressed (SDL_KEYDOWN) or let go (SDL_KEYUP) where a US layout has it.
inline SDL_Event KeyEvent(uint32_t type, SDL_Keycode key, uint16_t mod = KMOD_NONE, uint8_t repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = UsScancode(key);
    e.key.keysym.mod = mod;
    return e;
}

// The same with the physical key given: another layout, or a key bound by its place.
inline SDL_Event KeyEvent(uint32_t type, SDL_Keycode key, SDL_Scancode scancode, uint16_t mod = KMOD_NONE) {
    SDL_Event e = KeyEvent(type, key, mod);
    e.key.keysym.scancode = scancode;
    return e;
}

}  // namespace wendry::test
