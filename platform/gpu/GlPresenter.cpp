// Presentation: the scaling blit, the swap and its pacing (see GlPresenter.h).
#include "platform/gpu/GlPresenter.h"

#include <SDL.h>

#include <cstdio>

#include "platform/gpu/GlDriverChecks.h"
#include "platform/gpu/Letterbox.h"
#include "platform/window/PreciseSleep.h"
#include "platform/window/Window.h"

namespace wendry::gpu {

void GlPresenter::Initialize(HWND window, bool paced) {
    window_ = window;
    ChooseInterval(paced);
    SDL_DisplayMode mode{};
    int refresh = 60;
    if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate >= 30 && mode.refresh_rate <= 500)
        refresh = mode.refresh_rate;
    frequency_ = SDL_GetPerformanceFrequency();
    period_ = frequency_ / uint64_t(refresh);
}

void GlPresenter::SetPaced(bool paced) {
    if (paced == paceAllowed_) return;
    ChooseInterval(paced);
    // A new cadence, and the test for swaps that do not wait starts over.
    nextSwap_ = lastSwap_ = 0;
    fastSwaps_ = 0;
}

void GlPresenter::ChooseInterval(bool paced) {
    paceAllowed_ = paced;
    // Both refusals are said once, with SDL's reason: a refused vsync is paced by sleeping
    // instead, a refused immediate interval may leave every swap waiting for the display.
    const int interval = paceAllowed_ ? 1 : 0;
    swapIntervalSet_ = DriverChecks().swapInterval(interval) == 0;
    if (!swapIntervalSet_)
        std::fprintf(stderr, "GL device: the swap interval %d was refused (%s); %s\n", interval, SDL_GetError(),
                     paceAllowed_ ? "frames are paced by sleeping instead" : "swaps may wait for the display");
    vsync_ = paceAllowed_ && swapIntervalSet_;
    pacing_ = paceAllowed_ && !vsync_;
}

void GlPresenter::DrawableSize(int& width, int& height) const {
    width = height = 0;
    SDL_GL_GetDrawableSize(window_->Native(), &width, &height);
    if (width <= 0 || height <= 0) {
        width = window_->Width();
        height = window_->Height();
    }
}

void GlPresenter::Scale(GLuint backFramebuffer, UINT width, UINT height, GLuint target, int targetWidth,
                        int targetHeight, bool flip) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, backFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The picture keeps its shape: black bars fill what it leaves of a target of another shape
    // (a fullscreen window). The clear is skipped when the picture covers everything.
    const LetterboxRect box = Letterbox(int(width), int(height), targetWidth, targetHeight);
    if (box.width != targetWidth || box.height != targetHeight) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    const GLint w = GLint(width), h = GLint(height);
    const GLint left = box.x, right = box.x + box.width;
    // The back buffer is stored top row first; a window's row 0 is its bottom row.
    if (flip)
        glBlitFramebuffer(0, 0, w, h, left, targetHeight - box.y, right, targetHeight - box.y - box.height,
                          GL_COLOR_BUFFER_BIT, GL_LINEAR);
    else
        glBlitFramebuffer(0, 0, w, h, left, box.y, right, box.y + box.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

void GlPresenter::Present(GLuint backFramebuffer, UINT width, UINT height) {
    int drawableWidth = 0, drawableHeight = 0;
    DrawableSize(drawableWidth, drawableHeight);
    Scale(backFramebuffer, width, height, 0, drawableWidth, drawableHeight, true);
    Pace();
    SDL_GL_SwapWindow(window_->Native());
    const uint64_t now = SDL_GetPerformanceCounter();
    // A swap interval the system accepts but does not honour: frames come back much faster
    // than the display refreshes, so pace them ourselves from now on.
    if (vsync_ && !pacing_ && lastSwap_) {
        fastSwaps_ = (now - lastSwap_ < period_ / 2) ? fastSwaps_ + 1 : 0;
        if (fastSwaps_ >= 8) pacing_ = true;
    }
    lastSwap_ = now;
}

void GlPresenter::Pace() {
    if (!pacing_ || !paceAllowed_) return;
    uint64_t now = SDL_GetPerformanceCounter();
    if (nextSwap_ == 0 || now > nextSwap_ + period_) nextSwap_ = now;  // late: start a new cadence
    // One sleep to the due time; the system wakes us within a fraction of a millisecond, which
    // is precise enough for a 16.7 ms period and costs no processor time while waiting.
    while (now < nextSwap_) {
        const uint64_t remaining = nextSwap_ - now;
        PreciseSleep(remaining / frequency_ * 1000000000ull + (remaining % frequency_) * 1000000000ull / frequency_);
        now = SDL_GetPerformanceCounter();
    }
    nextSwap_ += period_;
}

}  // namespace wendry::gpu
