#pragma once
// Which key and which pad button stand for each of the game's bindable actions (KeyCodes.h:
// ActionLeft, ActionRight, ActionFire, ActionPause). The platform translates live input with
// CurrentBindings; the options screen changes it and the settings file keeps it, keys by SDL
// scancode name (so an AZERTY keyboard's physical key in the same place works) and pad buttons
// by SDL's game controller button name.
//
// Each action has one key and one pad button. Binding a key (or button) that another action
// uses gives that action this one's old key: the two swap, and no action is ever left unbound.
// Escape and F1-F12 are never bound (the game's own meanings), nor Enter pressed with Alt
// (fullscreen); on a pad, B and Back are the pad's Escape.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wendry {

enum class Action : uint8_t { Left, Right, Fire, Pause };
inline constexpr int ActionCount = 4;

// The key-table code of an action (ActionLeft, ...).
uint8_t ActionCode(Action action);
// "Left", "Right", "Fire", "Pause": for the screen and the settings file's key names.
std::string_view ActionName(Action action);

struct InputBindings {
    enum class Result : uint8_t {
        Bound,     // the action has the new key (or had it already)
        Swapped,   // and the action that had it took this one's old key
        Reserved,  // refused: the key keeps its fixed meaning
    };

    int32_t key[ActionCount];     // SDL scancodes
    int32_t button[ActionCount];  // SDL game controller buttons

    // Left and Right arrows, Space and P; the d-pad's left and right, A and Start.
    static InputBindings Defaults();

    Result BindKey(Action action, int32_t scancode, bool altHeld = false);
    Result BindButton(Action action, int32_t button);
    // Which action the key or button stands for, if any.
    std::optional<Action> ActionOfKey(int32_t scancode) const;
    std::optional<Action> ActionOfButton(int32_t button) const;

    static bool ReservedKey(int32_t scancode, bool altHeld);
    static bool ReservedButton(int32_t button);
    // Names as the settings file and the screen show them ("Space", "Left Ctrl", "A"; "a",
    // "dpleft", "start"); empty for a code without one. SDL's own static names: the screen
    // draws them every frame without copying.
    static std::string_view KeyName(int32_t scancode);
    static std::string_view ButtonName(int32_t button);
    // The code a name stands for, matched as SDL matches them (case aside); none for an unknown
    // name or one that is reserved.
    static std::optional<int32_t> KeyFromName(std::string_view name);
    static std::optional<int32_t> ButtonFromName(std::string_view name);

    bool operator==(const InputBindings&) const = default;
};

// The bindings live input is translated with.
extern InputBindings CurrentBindings;

}  // namespace wendry
