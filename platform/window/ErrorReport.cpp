// Error report over SDL's simple message box. Where no message box can be shown (no display,
// the offscreen driver) the stderr line is the whole report.
#include "platform/window/ErrorReport.h"

#include <SDL.h>

#include <cstdio>

namespace wendry {

void ErrorReport::Show(const std::string& message) {
    std::fprintf(stderr, "Tirra Wendry: %s\n", message.c_str());
    std::fflush(stderr);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tirra Wendry", message.c_str(), nullptr);
}

}  // namespace wendry
