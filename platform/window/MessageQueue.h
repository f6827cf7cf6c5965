#pragma once
// The one queue of input the frame loop reads. SDL events are translated into window messages
// here (key tables, activation, close), so everything above sees the messages a Win32 window
// procedure would get:
//   * key down/up                -> WM_KEYDOWN / WM_KEYUP with the virtual-key code (lParam
//     bit 30 set on auto-repeat, as Windows' "previous key state");
//   * pad buttons and stick      -> WM_KEYDOWN / WM_KEYUP as well (Gamepads), merged with the
//     keyboard: a key goes up only when neither the keyboard nor any pad holds it any more;
//   * keys while Alt is held, F10, the Alt keys themselves -> WM_SYSKEYDOWN / WM_SYSKEYUP
//     (not game input); Alt+F4 additionally -> WM_CLOSE;
//   * the close box, SIGINT and SIGTERM (SDL turns both into SDL_QUIT) -> WM_CLOSE;
//   * focus gained / lost        -> WM_ACTIVATEAPP 1 / 0;
//   * mouse motion, middle button -> WM_MOUSEMOVE, WM_MBUTTONDOWN / WM_MBUTTONUP.
// A fixed ring: posting never allocates, and when it is full SDL keeps the rest of its events
// for the next pump, so nothing is lost.
#include <cstddef>

#include "platform/window/Gamepads.h"
#include "platform/window/KeyHolders.h"
#include "platform/window/WindowMessage.h"

union SDL_Event;

namespace wendry {

class MessageQueue {
public:
    static constexpr size_t Capacity = 256;
    // The most messages one SDL event can give (an unplugged pad releasing everything it held).
    static constexpr size_t MaxPerEvent = Gamepads::MaxChanges;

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

    // The translation of one keyboard, window or mouse event, on its own; returns how many
    // messages it gives (0 to 2).
    static int Translate(const SDL_Event& event, WindowMessage (&out)[2]);
    // One SDL event into the queue: its translation, the pads' key changes, and the merge of
    // keys held by several inputs. The caller makes room for MaxPerEvent messages.
    void Accept(const SDL_Event& event);

private:
    KeyHolders holders_;
    Gamepads pads_;
    WindowMessage ring_[Capacity];
    size_t head_ = 0;
    size_t count_ = 0;
    bool quitPosted_ = false;
};

}  // namespace wendry
