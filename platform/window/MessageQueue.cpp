// SDL events to window messages, and the ring they wait in.
#include "platform/window/MessageQueue.h"

#include <SDL.h>

#include <optional>

#include "platform/window/InputBindings.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/KeyMap.h"

namespace wendry {
namespace {

static_assert(MessageQueue::KeyCount == SDL_NUM_SCANCODES, "one entry per SDL scancode");

// A key's own meaning in WM_KEYDOWN / WM_KEYUP. The codes of Space and the left and right
// arrows belong to the bindable actions, so the keys the menus read say so in codes of their own;
// Enter joins Space, the O key opens the options. The rest keep Windows' code.
uint8_t KeyMeaning(uint8_t vk) {
    switch (vk) {
        case VK_UP: return MenuUp;
        case VK_DOWN: return MenuDown;
        case VK_LEFT: return MenuLeft;
        case VK_RIGHT: return MenuRight;
        case VK_SPACE:
        case VK_RETURN: return MenuAccept;
        case 'O': return MenuOptions;
        default: return vk;
    }
}

// The action code a key stands for. Alt+Enter keeps its fixed meaning (fullscreen) even with
// Enter bound, and a reserved key written into the bindings by hand never acts.
uint8_t BoundAction(const InputBindings& bindings, int32_t scancode, bool alt) {
    if (InputBindings::ReservedKey(scancode, alt)) return 0;
    const std::optional<Action> action = bindings.ActionOfKey(scancode);
    return action ? ActionCode(*action) : 0;
}

bool ValidScancode(int32_t scancode) { return scancode > 0 && scancode < MessageQueue::KeyCount; }
bool Alt(const SDL_Event& event) { return (event.key.keysym.mod & KMOD_ALT) != 0; }

}  // namespace

int MessageQueue::TranslateKey(const SDL_Event& event, uint8_t action, bool systemPress,
                               WindowMessage (&out)[MaxTranslated]) {
    const uint8_t vk = KeyMap::VirtualKey(event.key.keysym.sym);
    const bool down = event.type == SDL_KEYDOWN;
    const bool alt = Alt(event);
    const int64_t repeat = down && event.key.repeat ? KeyParam::RepeatBit : 0;
    const int64_t id = KeyParam::Key(event.key.keysym.scancode);
    int n = 0;
    // A key KeyMap has no code for gives only its action: it can be bound in the settings
    // file, but the options screen never sees it pressed.
    if (vk != 0) {
        // Windows reports these as system keys; they stay out of the key tables. A key that went
        // down as one comes up as one, also when Alt was let go first: Enter's release after
        // Alt+Enter is no Accept on whatever screen the switch leaves.
        if (alt || vk == VK_F10 || vk == VK_MENU || (!down && systemPress)) {
            out[n++] = {down ? WM_SYSKEYDOWN : WM_SYSKEYUP, vk, id | (alt ? KeyParam::AltDownBit : 0) | repeat};
            if (down && alt && vk == VK_F4) out[n++] = {WM_CLOSE, 0, 0};
        } else {
            out[n++] = {down ? WM_KEYDOWN : WM_KEYUP, KeyMeaning(vk), id | repeat};
        }
    }
    // No id: the press is counted once, on the key's own message.
    if (action != 0) out[n++] = {down ? WM_KEYDOWN : WM_KEYUP, action, repeat};
    return n;
}

int MessageQueue::Translate(const SDL_Event& event, const InputBindings& bindings,
                            WindowMessage (&out)[MaxTranslated]) {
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
        case SDL_KEYUP:
            return TranslateKey(event, BoundAction(bindings, event.key.keysym.scancode, Alt(event)), false, out);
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
    WindowMessage messages[MaxTranslated];
    int n = 0;
    if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
        const int32_t scancode = event.key.keysym.scancode;
        uint8_t action = 0;
        bool systemPress = false;
        if (ValidScancode(scancode)) {
            // The bindings are read on the press alone: the repeats and the release give the
            // action the press gave, and a system key's release stays a system key's.
            if (event.type == SDL_KEYDOWN && !event.key.repeat) {
                keyAction_[scancode] = BoundAction(CurrentBindings, scancode, Alt(event));
                systemPress_[scancode] = Alt(event);
            }
            action = keyAction_[scancode];
            systemPress = systemPress_[scancode];
            if (event.type == SDL_KEYUP) {
                keyAction_[scancode] = 0;
                systemPress_[scancode] = false;
            }
        }
        n = TranslateKey(event, action, systemPress, messages);
    } else {
        n = Translate(event, CurrentBindings, messages);
    }
    for (int i = 0; i < n; ++i) {
        const WindowMessage& m = messages[i];
        const uint8_t key = static_cast<uint8_t>(m.wParam);
        if (m.message == WM_KEYDOWN) holders_.Press(key, KeyHolders::Keyboard);
        // A key let go with Alt held is a system key-up: the tables keep the key down, as they
        // would on Windows, but the keyboard no longer holds it back from a pad's release. Its
        // press held the key's own meaning, which the system key-up does not name.
        if (m.message == WM_SYSKEYUP) holders_.Release(KeyMeaning(key), KeyHolders::Keyboard);
        if (m.message == WM_KEYUP && !holders_.Release(key, KeyHolders::Keyboard)) continue;
        Post(m);
    }
    Gamepads::KeyChange changes[Gamepads::MaxChanges];
    const int c = pads_.Translate(event, CurrentBindings, changes);
    for (int i = 0; i < c; ++i) {
        const Gamepads::KeyChange& k = changes[i];
        const int64_t id = k.button >= 0 ? KeyParam::Button(k.button) : 0;
        if (k.down) {
            holders_.Press(k.key, k.holder);
            Post({WM_KEYDOWN, k.key, id});
        } else if (holders_.Release(k.key, k.holder)) {
            Post({WM_KEYUP, k.key, id});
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
    for (uint8_t& action : keyAction_) action = 0;
    for (bool& system : systemPress_) system = false;
}

}  // namespace wendry
