#pragma once
// Presentation of the device's back buffer (internal to platform/gpu): the off-screen back
// buffer, stored top row first, scaled with linear filtering onto the window's drawable and
// flipped there, then the swap. The swap waits for vsync when the system gives it; where it
// does not (the swap interval is refused, or swaps come back much faster than the display
// refreshes: Xvfb, some drivers) presentation is paced to the display's refresh rate by
// sleeping until the frame is due, never by spinning.
#include "platform/gpu/GlApi.h"

#include <cstdint>

#include "platform/gpu/D3D9.h"

namespace wendry::gpu {

class GlPresenter {
public:
    // paced: vsync or pacing wanted at all (false presents immediately).
    void Initialize(HWND window, bool paced);
    // The same choice later (the player's vsync switch); nothing happens when it is unchanged.
    void SetPaced(bool paced);
    // The window's drawable in pixels (its size in points when the system does not say).
    void DrawableSize(int& width, int& height) const;
    // Scales the back buffer onto the window and swaps. Leaves GL_READ/DRAW_FRAMEBUFFER bound
    // to other framebuffers than before: the device rebinds its own.
    void Present(GLuint backFramebuffer, UINT width, UINT height);
    // The same scaling into the caller's framebuffer of the given size; flip for a window's
    // framebuffer (row 0 at the bottom), not for one stored top row first.
    static void Scale(GLuint backFramebuffer, UINT width, UINT height, GLuint target, int targetWidth,
                      int targetHeight, bool flip);
    bool Pacing() const { return pacing_; }
    bool Paced() const { return paceAllowed_; }
    // Whether the system took the swap interval Initialize asked for (1 paced, 0 not).
    bool SwapIntervalSet() const { return swapIntervalSet_; }

private:
    // Asks the system for the swap interval (1 paced, 0 not) and falls back to sleeping.
    void ChooseInterval(bool paced);
    void Pace();

    HWND window_ = nullptr;
    bool vsync_ = false;      // the swap interval was accepted
    bool swapIntervalSet_ = false;  // the interval asked for (vsync or immediate) was taken
    bool pacing_ = false;     // sleeping ourselves before the swap
    bool paceAllowed_ = true;
    uint64_t period_ = 0;     // performance-counter ticks per display refresh
    uint64_t frequency_ = 1;  // performance-counter ticks per second
    uint64_t nextSwap_ = 0, lastSwap_ = 0;
    int fastSwaps_ = 0;
};

}  // namespace wendry::gpu
