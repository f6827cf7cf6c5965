// Error report in a browser: the message goes to the console (stderr) and onto the page, in its
// #message element (web/shell.js), instead of SDL's message box, which a page can only show as a
// blocking alert().
#include "platform/window/ErrorReport.h"

#include <emscripten.h>

#include <cstdio>

namespace wendry {

void ErrorReport::Show(const std::string& message) {
    std::fprintf(stderr, "Tirra Wendry: %s\n", message.c_str());
    std::fflush(stderr);
    EM_ASM({ if (Module.wendryShowMessage) Module.wendryShowMessage(UTF8ToString($0)); }, message.c_str());
}

}  // namespace wendry
