// SDL events to window messages, and the ring they wait in.
#include "platform/window/MessageQueue.h"

#include <SDL.h>

#include "platform/window/KeyMap.h"

namespace wendry {
namespace {
constexpr uint8_t VkMenu = 0x12, VkF4 = 0x73, VkF10 = 0x79;
// lParam bit 29 of a WM_SYSKEYDOWN: Alt was down (the "context code").
constexpr int64_t AltDownBit = int64_t(1) << 29;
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
            // Windows reports these as system keys; the window procedure does not record them.
            if (alt || vk == VkF10 || vk == VkMenu) {
                out[0] = {down ? WM_SYSKEYDOWN : WM_SYSKEYUP, vk, alt ? AltDownBit : 0};
                if (down && alt && vk == VkF4) {
                    out[1] = {WM_CLOSE, 0, 0};
                    return 2;
                }
                return 1;
            }
            out[0] = {down ? WM_KEYDOWN : WM_KEYUP, vk, 0};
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

void MessageQueue::Pump(bool wait) {
    SDL_Event event;
    bool first = true;
    // Two free slots per event: one SDL event gives at most two messages.
    while (count_ + 2 <= Capacity) {
        const int got = (first && wait) ? SDL_WaitEventTimeout(&event, 100) : SDL_PollEvent(&event);
        first = false;
        if (!got) break;
        WindowMessage messages[2];
        const int n = Translate(event, messages);
        for (int i = 0; i < n; ++i) Post(messages[i]);
    }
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
}

}  // namespace wendry
