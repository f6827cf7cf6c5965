#pragma once
// The one queue of input the frame loop reads. SDL events are translated into window messages
// here (key tables, activation, close), so everything above sees the messages a Win32 window
// procedure would get:
//   * key down/up                -> WM_KEYDOWN / WM_KEYUP with the key's own meaning: its
//     virtual-key code (KeyMap), except the keys the menus read (the arrows -> MenuUp, MenuDown,
//     MenuLeft, MenuRight; Space, Enter and keypad Enter -> MenuAccept; O -> MenuOptions), since
//     the codes of Space and the left and right arrows are the bindable actions' now;
//   * a key bound to an action (CurrentBindings, by scancode) -> in addition WM_KEYDOWN /
//     WM_KEYUP with the action's code (ActionLeft, ...), with Alt held too, so a recording holds
//     the actions whatever keys the player chose;
//   * pad buttons and stick      -> WM_KEYDOWN / WM_KEYUP as well (Gamepads), merged with the
//     keyboard: a key goes up only when neither the keyboard nor any pad holds it any more;
//   * keys while Alt is held, F10, the Alt keys themselves -> WM_SYSKEYDOWN / WM_SYSKEYUP
//     with Windows' code (not game input: Alt+Enter is VK_RETURN); Alt+F4 additionally -> WM_CLOSE;
//   * the close box, SIGINT and SIGTERM (SDL turns both into SDL_QUIT) -> WM_CLOSE;
//   * focus gained / lost        -> WM_ACTIVATEAPP 1 / 0;
//   * mouse motion, middle button -> WM_MOUSEMOVE, WM_MBUTTONDOWN / WM_MBUTTONUP.
// A fixed ring: posting never allocates, and when it is full SDL keeps the rest of its events
// for the next pump, so nothing is lost.
#include <cstddef>
#include <cstdint>

#include "platform/window/Gamepads.h"
#include "platform/window/KeyHolders.h"
#include "platform/window/WindowMessage.h"

union SDL_Event;

namespace wendry {

struct InputBindings;

// The lParam of a key message:
//   bits 16-24  the physical key or button that gave it: an SDL scancode (1..511), or with
//               bit 25 an SDL game controller button. Only the key's own-meaning message
//               carries it, never the action message beside it, so one press is one id (the
//               window procedure counts presses by it, for the options screen to bind).
//               0 in bits 16-25: no physical input (an action message, the stick, a
//               recording made before ids were kept).
//   bit 25      the id is a pad button
//   bit 29      Alt was down (WM_SYSKEY* only)
//   bit 30      the key was already down (an auto-repeat)
// Windows keeps its own scan code in bits 16-24; nothing here reads those as Windows' codes.
struct KeyParam {
    static constexpr int IdShift = 16;
    static constexpr int64_t IdMask = int64_t(0x1FF) << IdShift;
    static constexpr int64_t PadBit = int64_t(1) << 25;
    static constexpr int64_t AltDownBit = int64_t(1) << 29;
    static constexpr int64_t RepeatBit = int64_t(1) << 30;

    static constexpr int64_t Key(int32_t scancode) {
        return scancode > 0 && scancode <= 0x1FF ? int64_t(scancode) << IdShift : 0;
    }
    static constexpr int64_t Button(int32_t button) {
        return button >= 0 && button <= 0x1FF ? (int64_t(button) << IdShift) | PadBit : 0;
    }
    static constexpr bool HasId(int64_t lParam) { return (lParam & (IdMask | PadBit)) != 0; }
    static constexpr uint16_t Id(int64_t lParam) { return uint16_t((lParam & IdMask) >> IdShift); }
    static constexpr bool FromPad(int64_t lParam) { return (lParam & PadBit) != 0; }
};

class MessageQueue {
public:
    static constexpr size_t Capacity = 256;
    // The most messages one keyboard, window or mouse event gives: Alt+F4's system key and
    // close, and the action of a key bound to one.
    static constexpr int MaxTranslated = 3;
    // The most messages one SDL event can give (an unplugged pad releasing everything it held).
    static constexpr size_t MaxPerEvent = Gamepads::MaxChanges > MaxTranslated ? Gamepads::MaxChanges : MaxTranslated;
    // SDL's scancodes, 0..511.
    static constexpr int KeyCount = 512;

    // Pads: opened on demand (the application's window does), closed with the queue.
    bool OpenGamepads() { return pads_.Open(); }
    void CloseGamepads();
    const Gamepads& Pads() const { return pads_; }

    // Moves pending SDL events into the queue. With wait set and nothing pending, blocks for up
    // to 100 ms for the next event (used while the window is minimised and draws nothing).
    void Pump(bool wait = false);

    bool Post(const WindowMessage& message);  // false when full
    void PostQuit() { quitPosted_ = true; }
    bool QuitPosted() const { return quitPosted_; }
    bool Get(WindowMessage& message);         // false when empty
    size_t Count() const { return count_; }
    // Empties the queue and forgets which keys are held (the pads stay open).
    void Clear();

    // The translation of one keyboard, window or mouse event, on its own, with the given
    // bindings; returns how many messages it gives (0 to MaxTranslated).
    static int Translate(const SDL_Event& event, const InputBindings& bindings, WindowMessage (&out)[MaxTranslated]);
    // One SDL event into the queue, translated with CurrentBindings: its translation, the pads'
    // key changes, and the merge of keys held by several inputs. A key or button let go gives
    // up the action its press gave, also when the bindings changed while it was held (the
    // options screen binds the key being pressed). The caller makes room for MaxPerEvent messages.
    void Accept(const SDL_Event& event);

private:
    // A key event's messages, given the action code the key stands for (0: none).
    // systemPress: the key went down as a system key (with Alt held), so it comes up as one.
    static int TranslateKey(const SDL_Event& event, uint8_t action, bool systemPress,
                            WindowMessage (&out)[MaxTranslated]);

    KeyHolders holders_;
    uint8_t keyAction_[KeyCount] = {};  // the action each held key's press gave
    bool systemPress_[KeyCount] = {};   // each held key's press was a system key
    Gamepads pads_;
    WindowMessage ring_[Capacity];
    size_t head_ = 0;
    size_t count_ = 0;
    bool quitPosted_ = false;
};

}  // namespace wendry
