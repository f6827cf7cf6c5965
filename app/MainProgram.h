#pragma once
// The main program's three callbacks for TTirraApp and the application object they share:
// AppCreate builds every resource while the window is being created, AppProcess runs one
// frame, AppDestroy releases everything and writes the settings back.
#include "app/TirraApp.h"

namespace wendry {

extern TTirraApp* App;

void AppCreate(HWND Wnd);
void AppProcess();
void AppDestroy();

}  // namespace wendry
