#pragma once
// Reading and writing the settings file, config.ini beside the executable. The settings
// themselves are the globals of game/Settings.h.
//
// LoadSettings runs once before the window exists. A missing file gives a 1024 x 768 window and
// leaves every other setting at zero (windowed, off, silent, no music name). SaveSettings runs
// once at shutdown and writes only the four sound and music keys and then [screen] fullscreen
// (Alt+Enter and F11 change it); it never creates the file.
#include <string>

#include "game/Settings.h"

namespace wendry {

void LoadSettings(const std::string& FileName);
void SaveSettings(const std::string& FileName);

// The directory of the executable followed by the file name.
std::string SettingsPath(const std::string& FileName);
// Tests: look for the settings file in this directory instead ("" restores the executable's).
void SetSettingsDirectory(const std::string& directory);

}  // namespace wendry
