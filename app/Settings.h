#pragma once
// Reading and writing the settings file, config.ini (where it lives: app/GamePaths.h). The
// settings themselves are the globals of game/Settings.h.
//
// LoadSettings runs once before the window exists. A missing file gives a 1024 x 768 window and
// leaves every other setting at zero (windowed, off, silent, no music name, no attract mode); so
// does a file that cannot be read or is too large for a settings file, which is reported on
// stderr. SaveSettings runs once at shutdown and writes only the four sound and music keys, then
// [screen] fullscreen (Alt+Enter and F11 change it) and [title] attract, all in one replace; it
// never creates the file, and never replaces one it could not read. [title] attractDelay is
// read only.
#include <string>

#include "game/Settings.h"

namespace wendry {

// The settings file the program reads at start and writes back at shutdown.
extern std::string SettingsFileName;

void LoadSettings(const std::string& FileName);
void SaveSettings(const std::string& FileName);

}  // namespace wendry
