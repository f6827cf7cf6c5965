/*
 * Test gamepad built on SDL's virtual joystick. The constructor attaches a device and opens it,
 * keeping its handle and instance id. Button, StickX and StickY set its state only while the
 * handle is open. Unplug detaches the device and closes the handle, after which every call does
 * nothing.
 */
#include "tests/support/VirtualPad.h"

namespace wendry::test {

VirtualPad::VirtualPad() {
    // Asks for one axis per game-controller axis, one button per game-controller button, and no
    // hats.
    const int index =
        SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    // If attaching fails, joystick_ stays null, so Plugged reports false.
    if (index < 0) return;
    joystick_ = SDL_JoystickOpen(index);
    if (joystick_) id_ = SDL_JoystickInstanceID(joystick_);
}

void VirtualPad::Button(SDL_GameControllerButton button, bool down) {
    if (joystick_) SDL_JoystickSetVirtualButton(joystick_, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void VirtualPad::StickX(int value) {
    if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(value));
}

void VirtualPad::StickY(int value) {
    if (joystick_) SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(value));
}

void VirtualPad::Unplug() {
    if (!joystick_) return;
    // Device indices shift as pads come and go: find this one by its instance id.
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    SDL_JoystickClose(joystick_);
    // Clearing the handle makes the destructor's later call to Unplug do nothing.
    joystick_ = nullptr;
}

}  // namespace wendry::test
