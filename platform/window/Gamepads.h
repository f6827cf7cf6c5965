#pragma once
// Game controllers through SDL's game controller API (and its mapping database, so any pad SDL
// knows has its buttons where the names say), plugged in and out at any time. A pad plays with
// the keys the game already reads:
//   d-pad left / right, left stick beyond the dead zone   -> VK_LEFT / VK_RIGHT
//   A (the south button)                                  -> VK_SPACE
//   Back                                                  -> VK_ESCAPE
//   Start                                                 -> VK_GAMEPAD_MENU (its meaning depends
//                                                            on the screen: the shell decides)
//   right shoulder                                        -> VK_GAMEPAD_RIGHT_SHOULDER (fast-forward
//                                                            in a replay)
//   any other button (B, X, Y, left shoulder, d-pad up
//   and down, the sticks' clicks, Guide)                  -> VK_GAMEPAD_B (the game gives it no
//                                                            meaning; it ends a demo on the title)
// Translate turns SDL's controller events into key changes, each tagged with the input that
// holds the key (see KeyHolders); MessageQueue makes window messages of them, so pad input is
// recorded and replayed with everything else.
#include <cstdint>

union SDL_Event;
struct _SDL_GameController;

namespace wendry {

class Gamepads {
public:
    // Every input of every pad holds its key with a bit of its own, beside the keyboard's: 1 + 7 x 9 = 64.
    static constexpr int MaxPads = 7;
    // Of the stick's 32767: about a quarter of the way out, beyond the drift of a worn stick.
    static constexpr int DeadZone = 8000;
    // A pad unplugged while holding every input releases them all at once.
    static constexpr int MaxChanges = 9;

    struct KeyChange {
        uint8_t key = 0;
        bool down = false;
        uint64_t holder = 0;  // a KeyHolders bit of this pad's input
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

    // The key changes one SDL event gives; 0 for events that are not about pads in use.
    int Translate(const SDL_Event& event, KeyChange (&out)[MaxChanges]);

private:
    enum Input : uint8_t {
        InA, InBack, InStart, InDpadLeft, InDpadRight, InStickLeft, InStickRight, InRightShoulder, InOther, InputCount
    };
    struct Pad {
        _SDL_GameController* controller = nullptr;
        int32_t id = -1;   // SDL's joystick instance id
        uint16_t held = 0;  // one bit per Input
    };
    static_assert(InputCount <= MaxChanges, "an unplugged pad lets go of every input at once");

    Pad* Find(int32_t id);
    // Records the input's new state; adds a key change when it differs from the old one.
    void Set(Pad& pad, Input input, bool down, KeyChange (&out)[MaxChanges], int& n);
    uint64_t Holder(const Pad& pad, Input input) const;

    Pad pads_[MaxPads];
    bool open_ = false;
};

}  // namespace wendry
