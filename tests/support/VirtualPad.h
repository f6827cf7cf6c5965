#pragma once
// A gamepad for tests: SDL's virtual joystick, which SDL maps as a standard game controller
// (button n is SDL_GameControllerButton n, axis 0 the left stick's x). Plugged in on
// construction, unplugged on Unplug or destruction; SDL's joystick support must be running
// (Gamepads::Open starts it). The changes reach SDL's event queue at its next pump.
#include <SDL.h>

namespace wendry::test {

class VirtualPad {
public:
    VirtualPad();
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool Plugged() const { return joystick_ != nullptr; }
    void Button(SDL_GameControllerButton button, bool down);
    void StickX(int value);  // the left stick, -32768 .. 32767
    void StickY(int value);  // negative is up
    void Unplug();

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

}  // namespace wendry::test
