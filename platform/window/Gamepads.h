#pragma once
// Game controllers through SDL's game controller API (and its mapping database, so any pad SDL
// knows has its buttons where the names say), plugged in and out at any time. Each button has
// its own meaning for the menus and the shell:
//   d-pad up / down / left / right                        -> MenuUp / MenuDown / MenuLeft / MenuRight
//   A (the south button)                                  -> MenuAccept
//   B and Back                                            -> VK_ESCAPE
//   Start                                                 -> VK_GAMEPAD_MENU (its meaning depends
//                                                            on the screen: the shell decides)
//   Y                                                     -> MenuOptions
//   right shoulder                                        -> VK_GAMEPAD_RIGHT_SHOULDER (fast-forward
//                                                            in a replay)
//   any other button (X, left shoulder, the sticks'
//   clicks, Guide, ...)                                   -> VK_GAMEPAD_B (the game gives it no
//                                                            meaning; it ends a demo on the title)
// and in addition the code of the action it is bound to (InputBindings: by default the d-pad's
// left and right, A and Start). The left stick beyond the dead zone is MenuLeft / MenuRight and
// always ActionLeft / ActionRight as well (a stick is no button, so it is not bound), and
// MenuUp / MenuDown.
// Translate turns SDL's controller events into key changes, each tagged with the input that
// holds the key (see KeyHolders); MessageQueue makes window messages of them, so pad input is
// recorded and replayed with everything else.
#include <cstdint>

union SDL_Event;
struct _SDL_GameController;

namespace wendry {

struct InputBindings;

class Gamepads {
public:
    // SDL's buttons (SDL_CONTROLLER_BUTTON_MAX, Gamepads.cpp checks) and the left stick's four
    // directions. Every button can be bound, so each is an input of its own.
    static constexpr int ButtonCount = 21;
    static constexpr int InputCount = ButtonCount + 4;
    // Every input of every pad holds its keys with a bit of its own, beside the keyboard's:
    // 1 + 2 x 25 = 51 of 64. A one-player game: two pads in use cover handing one over.
    static constexpr int MaxPads = 2;
    // Of the stick's 32767: about a quarter of the way out, beyond the drift of a worn stick.
    static constexpr int DeadZone = 8000;
    // A pad unplugged while holding every input releases them all at once, each its own
    // meaning and its action.
    static constexpr int MaxChanges = 2 * InputCount;

    struct KeyChange {
        uint8_t key = 0;
        bool down = false;
        uint64_t holder = 0;  // a KeyHolders bit of this pad's input
        int8_t button = -1;   // the button whose own meaning this is; -1 for the stick and actions
    };

    Gamepads() = default;
    ~Gamepads() { Close(); }
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;

    // Starts SDL's game controller support; pads already connected then arrive as "added"
    // events like the ones plugged in later. False (and a line on stderr) when it cannot start:
    // the game is then played from the keyboard alone.
    bool Open();
    void Close();
    int Count() const;  // pads in use

    // The key changes one SDL event gives, with the given bindings; 0 for events that are not
    // about pads in use. A button let go gives up the action its press gave, whatever the
    // bindings are by then.
    int Translate(const SDL_Event& event, const InputBindings& bindings, KeyChange (&out)[MaxChanges]);

private:
    // Inputs 0..ButtonCount-1 are SDL's buttons; the stick's directions follow.
    enum StickInput : uint8_t { InStickLeft = ButtonCount, InStickRight, InStickUp, InStickDown };
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int32_t id = -1;    // SDL's joystick instance id
        uint32_t held = 0;  // one bit per input
        uint8_t action[InputCount] = {};  // the action code each held input's press gave
    };
    static_assert(InputCount <= 32, "one bit of Pad::held per input");
    static_assert(1 + MaxPads * InputCount <= 64, "every pad input needs its own holder bit");

    Pad* Find(int32_t id);
    // Records the input's new state; adds its key changes when it differs from the old one.
    void Set(Pad& pad, int input, bool down, const InputBindings& bindings, KeyChange (&out)[MaxChanges], int& n);
    uint64_t Holder(const Pad& pad, int input) const;

    Pad pads_[MaxPads];
    bool open_ = false;
};

}  // namespace wendry
