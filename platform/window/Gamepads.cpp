// Pads over SDL's game controller API: opening them as they are plugged in, closing them as they
// go, and their buttons and stick as key changes.
#include "platform/window/Gamepads.h"

#include <SDL.h>

#include <cstdio>

#include <optional>

#include "platform/window/InputBindings.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/KeyHolders.h"

namespace wendry {
namespace {

// Button indices come first and the stick inputs follow from ButtonCount, so every SDL button must
// fit below ButtonCount.
static_assert(SDL_CONTROLLER_BUTTON_MAX <= Gamepads::ButtonCount, "an input for every button SDL has");

// A button's fixed key, reported alongside any bound action. B and Back both report VK_ESCAPE; any
// button not listed reports VK_GAMEPAD_B.
uint8_t ButtonMeaning(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return MenuUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return MenuDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return MenuLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return MenuRight;
        case SDL_CONTROLLER_BUTTON_A: return MenuAccept;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK: return VK_ESCAPE;
        case SDL_CONTROLLER_BUTTON_START: return VK_GAMEPAD_MENU;
        case SDL_CONTROLLER_BUTTON_Y: return MenuOptions;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return VK_GAMEPAD_RIGHT_SHOULDER;
        default: return VK_GAMEPAD_B;
    }
}

}  // namespace

// A second call returns true at once. On failure it prints SDL's reason and stays closed, so
// Translate then ignores every event.
bool Gamepads::Open() {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "Gamepads are not available: %s\n", SDL_GetError());
        return false;
    }
    open_ = true;
    return true;
}

// Each controller is closed and every slot reset before the subsystem is shut down.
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

// Empty slots are skipped, so an id left in a cleared slot never matches.
Gamepads::Pad* Gamepads::Find(int32_t id) {
    for (Pad& pad : pads_)
        if (pad.controller && pad.id == id) return &pad;
    return nullptr;
}

// Each slot has InputCount bits above the Keyboard bit. The slot number comes from the pad's
// position in pads_. Example: slot 1, input 2 gives Keyboard shifted by InputCount + 3.
uint64_t Gamepads::Holder(const Pad& pad, int input) const {
    const int slot = static_cast<int>(&pad - pads_);
    return KeyHolders::Keyboard << (1 + slot * InputCount + input);
}

void Gamepads::Set(Pad& pad, int input, bool down, const InputBindings& bindings, KeyChange (&out)[MaxChanges],
                   int& n) {
    const uint32_t bit = 1u << input;
    // A change that matches the held state is dropped, so repeated axis events give nothing new.
    // Room for two changes, the key and its action, must remain; otherwise the change is dropped
    // without updating held.
    if (((pad.held & bit) != 0) == down || n + 2 > MaxChanges) return;
    pad.held = down ? pad.held | bit : pad.held & ~bit;
    const uint64_t holder = Holder(pad, input);
    if (input < ButtonCount) {
        out[n++] = {ButtonMeaning(input), down, holder, static_cast<int8_t>(input)};
        if (down) {
            const std::optional<Action> bound =
                InputBindings::ReservedButton(input) ? std::nullopt : bindings.ActionOfButton(input);
            // The action is chosen at press time and kept in pad.action, so the release sends the
            // same action even if the bindings change while the button is held. Reserved buttons
            // get no action.
            pad.action[input] = bound ? ActionCode(*bound) : 0;
        }
    } else {
        // The tables are indexed from ButtonCount in the order stick left, right, up, down. Only
        // the horizontal ones carry an action.
        static constexpr uint8_t Meanings[] = {MenuLeft, MenuRight, MenuUp, MenuDown};
        static constexpr uint8_t Actions[] = {ActionLeft, ActionRight, 0, 0};
        out[n++] = {Meanings[input - ButtonCount], down, holder};
        pad.action[input] = Actions[input - ButtonCount];
    }
    if (pad.action[input] != 0) out[n++] = {pad.action[input], down, holder};
    // A release clears the remembered action after sending it.
    if (!down) pad.action[input] = 0;
}

// Returns how many changes it wrote into out; 0 for events it does not use or when the gamepads
// are not open.
int Gamepads::Translate(const SDL_Event& event, const InputBindings& bindings, KeyChange (&out)[MaxChanges]) {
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
            // The new pad takes the first free slot. When all MaxPads slots are taken, the
            // controller is closed below.
            for (Pad& pad : pads_) {
                if (pad.controller) continue;
                pad = Pad{};
                pad.controller = controller;
                pad.id = id;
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
            for (int input = 0; input < InputCount; ++input) Set(*pad, input, false, bindings, out, n);
            // The releases above run while the pad still holds its slot, because Holder derives
            // the holder from that slot; only then is it closed and cleared.
            SDL_GameControllerClose(pad->controller);
            *pad = Pad{};
            return n;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = Find(event.cbutton.which);
            if (!pad) return 0;
            const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
            // Button numbers SDL does not define are ignored.
            if (event.cbutton.button < SDL_CONTROLLER_BUTTON_MAX) Set(*pad, event.cbutton.button, down, bindings, out, n);
            return n;
        }
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = Find(event.caxis.which);
            if (!pad) return 0;
            int negative = 0, positive = 0;
            switch (event.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: negative = InStickLeft, positive = InStickRight; break;
                case SDL_CONTROLLER_AXIS_LEFTY: negative = InStickUp, positive = InStickDown; break;  // SDL's y grows downwards
                // Only the left stick is used; other axes, such as the right stick and the
                // triggers, give no change.
                default: return 0;
            }
            const int v = event.caxis.value;
            // Release before press, so a stick flicked across in one event gives up, then down.
            if (v >= -DeadZone) Set(*pad, negative, false, bindings, out, n);
            if (v <= DeadZone) Set(*pad, positive, false, bindings, out, n);
            if (v < -DeadZone) Set(*pad, negative, true, bindings, out, n);
            if (v > DeadZone) Set(*pad, positive, true, bindings, out, n);
            return n;
        }
        default:
            return 0;
    }
}

}  // namespace wendry
