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
#include <cstdint>
#include <string>

#include "game/Settings.h"

namespace wendry {

// The settings file the program reads at start and writes back at shutdown.
extern std::string SettingsFileName;

void LoadSettings(const std::string& FileName);
void SaveSettings(const std::string& FileName);

// Window sizes by [screen] resolution: 1 is 640 x 480, 2 is 800 x 600, 3 is 1024 x 768, and 4 and
// up are the whole multiples of 640 x 480 from twice on (4: 1280 x 960, 5: 1920 x 1440, ...).
struct WindowSize {
    uint16_t width = 0;
    uint16_t height = 0;
};
WindowSize ResolutionSize(int32_t resolution);
// The largest resolution whose window fits a display of this size (at least 1).
int32_t LargestResolution(int displayWidth, int displayHeight);

// Every setting back to what a missing settings file gives (bindings included).
void UseDefaultSettings();
// Applied to the running program at once, from the options screen: the window's size (a windowed
// window is resized and centred; a fullscreen one takes it when it leaves fullscreen) and the
// swap interval.
void ApplyWindowSize();
void ApplyVSync();

// Writes every setting into the settings file now, in one replace, unless this run must not
// (a replay, a demo, a file that could not be read). Failures are a line on stderr; the game
// goes on with the setting applied.
void SaveSettingsNow();

}  // namespace wendry
