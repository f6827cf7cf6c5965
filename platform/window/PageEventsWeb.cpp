// The page calls these by name (web/shell.js, the page's test): wendry_keep_files() whenever it
// is hidden, and Module.ccall('wendry_status', 'string') for the status. Before the shell has
// registered its handlers (the game is still starting) there is nothing to keep, and the status
// says so.
#include <emscripten.h>

#include "platform/window/PageEvents.h"

namespace {
wendry::PageHiddenHandler OnHidden = nullptr;
wendry::PageStatusHandler Status = nullptr;
}  // namespace

namespace wendry {

void SetPageHandlers(PageHiddenHandler onHidden, PageStatusHandler status) {
    OnHidden = onHidden;
    Status = status;
}

}  // namespace wendry

extern "C" EMSCRIPTEN_KEEPALIVE void wendry_keep_files() {
    if (OnHidden) OnHidden();
}

extern "C" EMSCRIPTEN_KEEPALIVE const char* wendry_status() {
    return Status ? Status() : "{\"screen\":\"starting\",\"score\":0,\"highScore\":0,\"frames\":0}";
}
