#pragma once
// The window messages the application's window procedure handles, with the numbers and
// parameter layouts of the Win32 messages they stand for. The platform turns SDL events into
// these (MessageQueue); above the platform the frame loop sees only messages.
#include <cstdint>

namespace wendry {

enum : uint32_t {
    WM_CREATE = 0x0001,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,   // wParam 1: activated, 0: deactivated
    WM_KEYDOWN = 0x0100,       // wParam: virtual-key code
    WM_KEYUP = 0x0101,
    WM_SYSKEYDOWN = 0x0104,    // keys with Alt held, and F10: not game input
    WM_SYSKEYUP = 0x0105,
    WM_MOUSEMOVE = 0x0200,     // lParam: x in the low 16 bits, y in the high 16 bits
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
};

struct WindowMessage {
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
};

}  // namespace wendry
