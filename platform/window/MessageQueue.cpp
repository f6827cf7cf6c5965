// SDL events to window messages, and the ring they wait in.
#include "platform/window/MessageQueue.h"

#include <SDL.h>

#include "platform/window/KeyCodes.h"
#include "platform/window/KeyMap.h"

namespace wendry {
namespace {
// lParam bit 29 of a WM_SYSKEYDOWN: Alt was down (the "context code").
constexpr int64_t AltDownBit = int64_t(1) << 29;
// lParam bit 30 of a key message: the key was already down (an auto-repeat).
constexpr int64_t RepeatBit = int64_t(1) << 30;
}  // namespace

int MessageQueue::Translate(const SDL_Event& event, WindowMessage (&out)[2]) {
    switch (event.type) {
        case SDL_QUIT:
            out[0] = {WM_CLOSE, 0, 0};
            return 1;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_CLOSE: out[0] = {WM_CLOSE, 0, 0}; return 1;
                case SDL_WINDOWEVENT_FOCUS_GAINED: out[0] = {WM_ACTIVATEAPP, 1, 0}; return 1;
                case SDL_WINDOWEVENT_FOCUS_LOST: out[0] = {WM_ACTIVATEAPP, 0, 0}; return 1;
                default: return 0;
            }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const uint8_t vk = KeyMap::VirtualKey(event.key.keysym.sym);
            if (vk == 0) return 0;
            const bool down = event.type == SDL_KEYDOWN;
            const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            const int64_t repeat = down && event.key.repeat ? RepeatBit : 0;
            // Windows reports these as system keys; the window procedure does not record them.
            if (alt || vk == VK_F10 || vk == VK_MENU) {
                out[0] = {down ? WM_SYSKEYDOWN : WM_SYSKEYUP, vk, (alt ? AltDownBit : 0) | repeat};
                if (down && alt && vk == VK_F4) {
                    out[1] = {WM_CLOSE, 0, 0};
                    return 2;
                }
                return 1;
            }
            out[0] = {down ? WM_KEYDOWN : WM_KEYUP, vk, repeat};
            return 1;
        }
        case SDL_MOUSEMOTION: {
            const uint32_t x = static_cast<uint32_t>(event.motion.x) & 0xFFFF;
            const uint32_t y = static_cast<uint32_t>(event.motion.y) & 0xFFFF;
            out[0] = {WM_MOUSEMOVE, 0, static_cast<int64_t>(y << 16 | x)};
            return 1;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_MIDDLE) return 0;
            out[0] = {event.type == SDL_MOUSEBUTTONDOWN ? WM_MBUTTONDOWN : WM_MBUTTONUP, 0, 0};
            return 1;
        default:
            return 0;
    }
}

void MessageQueue::Accept(const SDL_Event& event) {
    WindowMessage messages[2];
    const int n = Translate(event, messages);
    for (int i = 0; i < n; ++i) {
        const WindowMessage& m = messages[i];
        const uint8_t key = static_cast<uint8_t>(m.wParam);
        if (m.message == WM_KEYDOWN) holders_.Press(key, KeyHolders::Keyboard);
        // A key let go with Alt held is a system key-up: the tables keep the key down, as they
        // would on Windows, but the keyboard no longer holds it back from a pad's release.
        if (m.message == WM_SYSKEYUP) holders_.Release(key, KeyHolders::Keyboard);
        if (m.message == WM_KEYUP && !holders_.Release(key, KeyHolders::Keyboard)) continue;
        Post(m);
    }
    Gamepads::KeyChange changes[Gamepads::MaxChanges];
    const int c = pads_.Translate(event, changes);
    for (int i = 0; i < c; ++i) {
        const Gamepads::KeyChange& k = changes[i];
        if (k.down) {
            holders_.Press(k.key, k.holder);
            Post({WM_KEYDOWN, k.key, 0});
        } else if (holders_.Release(k.key, k.holder)) {
            Post({WM_KEYUP, k.key, 0});
        }
    }
}

void MessageQueue::Pump(bool wait) {
    SDL_Event event;
    bool first = true;
    // Room for the most one event can give; the rest waits in SDL for the next pump.
    while (count_ + MaxPerEvent <= Capacity) {
        const int got = (first && wait) ? SDL_WaitEventTimeout(&event, 100) : SDL_PollEvent(&event);
        first = false;
        if (!got) break;
        Accept(event);
    }
}

void MessageQueue::CloseGamepads() {
    pads_.Close();
    holders_.Clear();
}

bool MessageQueue::Post(const WindowMessage& message) {
    if (count_ == Capacity) return false;
    ring_[(head_ + count_) % Capacity] = message;
    ++count_;
    return true;
}

bool MessageQueue::Get(WindowMessage& message) {
    if (count_ == 0) return false;
    message = ring_[head_];
    head_ = (head_ + 1) % Capacity;
    --count_;
    return true;
}

void MessageQueue::Clear() {
    head_ = count_ = 0;
    quitPosted_ = false;
    holders_.Clear();
}

}  // namespace wendry
