// Fullscreen in a browser (see Window.h): the canvas alone goes fullscreen, the browser scaling
// it as large as fits at 4:3 with black bars (EMSCRIPTEN_FULLSCREEN_SCALE_ASPECT) while the
// canvas keeps its own resolution, so nothing about the drawing changes. A page may ask for
// fullscreen only while it handles a key or a click; Emscripten defers a request made from a
// frame (where the game reads its keys) to the next input event, so the switch comes with the
// key's release. Escape leaving fullscreen is the browser's own: Fullscreen() asks the browser.
#include <emscripten/html5.h>

#include "platform/window/Window.h"

namespace wendry {

bool Window::Fullscreen() const {
    EmscriptenFullscreenChangeEvent status{};
    return emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isFullscreen;
}

void Window::SetFullscreen(bool on) {
    if (on == Fullscreen()) return;
    if (!on) {
        emscripten_exit_fullscreen();
        return;
    }
    EmscriptenFullscreenStrategy strategy{};
    strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_ASPECT;
    strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_NONE;
    strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
    emscripten_request_fullscreen_strategy("#canvas", EM_TRUE, &strategy);
}

}  // namespace wendry
