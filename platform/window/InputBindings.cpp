// The player's bindings: the defaults, the swap rule, the keys and buttons that keep their fixed
// meaning, and the names the settings file and the options screen use (SDL's own, so a name
// written by one SDL build reads back in another).
#include "platform/window/InputBindings.h"

#include <SDL.h>

#include "platform/window/KeyCodes.h"

namespace wendry {
namespace {

constexpr uint8_t Codes[ActionCount] = {ActionLeft, ActionRight, ActionFire, ActionPause};
constexpr std::string_view Names[ActionCount] = {"Left", "Right", "Fire", "Pause"};

bool ValidKey(int32_t scancode) { return scancode > SDL_SCANCODE_UNKNOWN && scancode < SDL_NUM_SCANCODES; }
bool ValidButton(int32_t button) { return button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX; }

// The one swap rule for keys and buttons: `codes` is key or button.
InputBindings::Result Bind(int32_t (&codes)[ActionCount], Action action, int32_t code) {
    const int a = static_cast<int>(action);
    if (codes[a] == code) return InputBindings::Result::Bound;
    for (int other = 0; other < ActionCount; ++other) {
        if (codes[other] != code) continue;
        codes[other] = codes[a];
        codes[a] = code;
        return InputBindings::Result::Swapped;
    }
    codes[a] = code;
    return InputBindings::Result::Bound;
}

std::optional<Action> Find(const int32_t (&codes)[ActionCount], int32_t code) {
    for (int a = 0; a < ActionCount; ++a)
        if (codes[a] == code) return Action(a);
    return std::nullopt;
}

}  // namespace

InputBindings CurrentBindings = InputBindings::Defaults();

uint8_t ActionCode(Action action) { return Codes[static_cast<int>(action)]; }
std::string_view ActionName(Action action) { return Names[static_cast<int>(action)]; }

InputBindings InputBindings::Defaults() {
    return {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_SPACE, SDL_SCANCODE_P},
            {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_A,
             SDL_CONTROLLER_BUTTON_START}};
}

// A code SDL has no key or button for is refused like a reserved one: binding it would leave
// the action with nothing that can press it.
InputBindings::Result InputBindings::BindKey(Action action, int32_t scancode, bool altHeld) {
    if (!ValidKey(scancode) || ReservedKey(scancode, altHeld)) return Result::Reserved;
    return Bind(key, action, scancode);
}

InputBindings::Result InputBindings::BindButton(Action action, int32_t button) {
    if (!ValidButton(button) || ReservedButton(button)) return Result::Reserved;
    return Bind(this->button, action, button);
}

std::optional<Action> InputBindings::ActionOfKey(int32_t scancode) const { return Find(key, scancode); }
std::optional<Action> InputBindings::ActionOfButton(int32_t button) const { return Find(this->button, button); }

bool InputBindings::ReservedKey(int32_t scancode, bool altHeld) {
    if (scancode == SDL_SCANCODE_ESCAPE) return true;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return true;
    return altHeld && (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER);
}

bool InputBindings::ReservedButton(int32_t button) {
    return button == SDL_CONTROLLER_BUTTON_B || button == SDL_CONTROLLER_BUTTON_BACK;
}

// SDL calls the second Return of some keyboards "Return" as well: bound by name it is the first.
std::string_view InputBindings::KeyName(int32_t scancode) {
    if (!ValidKey(scancode)) return {};
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(scancode));
    return name ? name : "";
}

std::string_view InputBindings::ButtonName(int32_t button) {
    if (!ValidButton(button)) return {};
    const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
    return name ? name : "";
}

std::optional<int32_t> InputBindings::KeyFromName(std::string_view name) {
    // SDL reads up to the first NUL: "Space\0x" must not pass for "Space".
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string text(name);
    const int32_t scancode = SDL_GetScancodeFromName(text.c_str());
    if (!ValidKey(scancode) || ReservedKey(scancode, false)) return std::nullopt;
    return scancode;
}

std::optional<int32_t> InputBindings::ButtonFromName(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string text(name);
    const int32_t button = SDL_GameControllerGetButtonFromString(text.c_str());
    if (!ValidButton(button) || ReservedButton(button)) return std::nullopt;
    return button;
}

}  // namespace wendry
