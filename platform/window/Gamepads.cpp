// Pads over SDL's game controller API: opening them as they are plugged in, closing them as they
// go, and their buttons and stick as key changes.
#include "platform/window/Gamepads.h"

#include <SDL.h>

#include <cstdio>

#include "platform/window/FrameState.h"
#include "platform/window/KeyHolders.h"

namespace wendry {
namespace {

static_assert(1 + Gamepads::MaxPads * 9 <= 64, "every pad input needs its own holder bit");

}  // namespace

bool Gamepads::Open() {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "Gamepads are not available: %s\n", SDL_GetError());
        return false;
    }
    open_ = true;
    return true;
}

void Gamepads::Close() {
    if (!open_) return;
    for (Pad& pad : pads_) {
        if (pad.controller) SDL_GameControllerClose(pad.controller);
        pad = Pad{};
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    open_ = false;
}

int Gamepads::Count() const {
    int n = 0;
    for (const Pad& pad : pads_) n += pad.controller != nullptr;
    return n;
}

Gamepads::Pad* Gamepads::Find(int32_t id) {
    for (Pad& pad : pads_)
        if (pad.controller && pad.id == id) return &pad;
    return nullptr;
}

uint64_t Gamepads::Holder(const Pad& pad, Input input) const {
    const int slot = static_cast<int>(&pad - pads_);
    return KeyHolders::Keyboard << (1 + slot * InputCount + input);
}

void Gamepads::Set(Pad& pad, Input input, bool down, KeyChange (&out)[MaxChanges], int& n) {
    static constexpr uint8_t Keys[InputCount] = {VK_SPACE, VK_ESCAPE, VK_GAMEPAD_MENU,           VK_LEFT,     VK_RIGHT,
                                                 VK_LEFT,  VK_RIGHT,  VK_GAMEPAD_RIGHT_SHOULDER, VK_GAMEPAD_B};
    const uint16_t bit = uint16_t(1u << input);
    if (((pad.held & bit) != 0) == down || n == MaxChanges) return;
    pad.held = down ? uint16_t(pad.held | bit) : uint16_t(pad.held & ~bit);
    out[n++] = {Keys[input], down, Holder(pad, input)};
}

int Gamepads::Translate(const SDL_Event& event, KeyChange (&out)[MaxChanges]) {
    if (!open_) return 0;
    int n = 0;
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // "which" is the device index here; every later event names the instance id.
            SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which);
            if (!controller) {
                std::fprintf(stderr, "A gamepad could not be opened: %s\n", SDL_GetError());
                return 0;
            }
            const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
            if (Find(id)) {  // SDL reports a pad once per open; a second open only counts up
                SDL_GameControllerClose(controller);
                return 0;
            }
            for (Pad& pad : pads_) {
                if (pad.controller) continue;
                pad = Pad{controller, id, 0};
                return 0;
            }
            std::fprintf(stderr, "More than %d gamepads: the new one is not used\n", MaxPads);
            SDL_GameControllerClose(controller);
            return 0;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            Pad* pad = Find(event.cdevice.which);
            if (!pad) return 0;
            // Whatever it held goes up with it: no key stays stuck down.
            for (int input = 0; input < InputCount; ++input) Set(*pad, Input(input), false, out, n);
            SDL_GameControllerClose(pad->controller);
            *pad = Pad{};
            return n;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = Find(event.cbutton.which);
            if (!pad) return 0;
            const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
            switch (event.cbutton.button) {
                case SDL_CONTROLLER_BUTTON_A: Set(*pad, InA, down, out, n); break;
                case SDL_CONTROLLER_BUTTON_BACK: Set(*pad, InBack, down, out, n); break;
                case SDL_CONTROLLER_BUTTON_START: Set(*pad, InStart, down, out, n); break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: Set(*pad, InDpadLeft, down, out, n); break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: Set(*pad, InDpadRight, down, out, n); break;
                case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: Set(*pad, InRightShoulder, down, out, n); break;
                default:
                    // The other buttons share one input: any of them presses it, any lets it go.
                    if (event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) Set(*pad, InOther, down, out, n);
                    break;
            }
            return n;
        }
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = Find(event.caxis.which);
            if (!pad || event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) return 0;
            const int x = event.caxis.value;
            // Release before press, so a stick flicked across in one event gives up, then down.
            if (x >= -DeadZone) Set(*pad, InStickLeft, false, out, n);
            if (x <= DeadZone) Set(*pad, InStickRight, false, out, n);
            if (x < -DeadZone) Set(*pad, InStickLeft, true, out, n);
            if (x > DeadZone) Set(*pad, InStickRight, true, out, n);
            return n;
        }
        default:
            return 0;
    }
}

}  // namespace wendry
