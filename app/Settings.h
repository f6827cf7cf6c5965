#pragma once
// Reading and writing the settings file, config.ini (where it lives: app/GamePaths.h). The
// settings themselves are the globals of game/Settings.h.
//
// LoadSettings runs once before the window exists. Each missing key has the value the shipped
// config.ini gives it, so an empty file plays as a fresh install. A missing file gives what it
// always gave, a 1024 x 768 window with every other setting at zero (windowed, off, silent, no
// music name, no attract mode), vsync on and flashing unreduced; so does a file that cannot be
// read or is too large for a settings file, which is reported on stderr.
//
// Two writers, both one replace of the whole file through IniFile, which keeps comments,
// unknown keys and sections, line ends and a byte-order mark as they are:
//   SaveSettingsNow, whenever the player changes a setting (the function keys, Alt+Enter and
//     F11, the options screen), writes every setting a player changes while playing and
//     creates the file when there is none;
//   SaveSettings, at shutdown (and when a web page is hidden), writes the four sound and music
//     keys, [screen] fullscreen and [title] attract, and never creates the file.
// Neither writes during a replay or a demo, nor replaces a file LoadSettings could not read.
// [music] name and [title] attractDelay are read only.
//
// The key bindings (CurrentBindings, in [controls]: app/ControlSettings.h) are settings like the
// rest: read, written in the same replace, and reset with them.
#include <cstdint>
#include <string>

#include "game/Settings.h"

namespace wendry {

// The settings file the program reads at start and writes back.
extern std::string SettingsFileName;
// The config.ini an installed copy ships beside data/ (app/GamePaths.h, DefaultConfig), which
// "Reset to defaults" reads; empty for a portable copy, whose file beside data/ is the player's.
extern std::string DefaultSettingsFileName;

void LoadSettings(const std::string& FileName);
void SaveSettings(const std::string& FileName);

// Window sizes by [screen] resolution: 1 is 640 x 480, 2 is 800 x 600, 3 is 1024 x 768, and 4 and
// up are the whole multiples of 640 x 480 from twice on (4: 1280 x 960, 5: 1920 x 1440, ...), up
// to MaxResolution (8960 x 6720, beyond the largest displays made). Any other number is
// 1024 x 768, and LoadSettings reads it as 3.
inline constexpr int32_t MaxResolution = 16;
struct WindowSize {
    uint16_t width = 0;
    uint16_t height = 0;
};
WindowSize ResolutionSize(int32_t resolution);
// The largest resolution whose window fits a display of this size (at least 1, also for a
// display smaller than 640 x 480).
int32_t LargestResolution(int displayWidth, int displayHeight);

// "Reset to defaults": every setting a player changes back to what a fresh install plays with,
// the values of the shipped config.ini: DefaultSettingsFileName's, or, without one (a portable
// copy, a file that cannot be read), every key's default, which are the values the repository's
// config.ini holds (640 x 480, windowed, vsync, post effects, sounds at 0.8, music at 1, attract
// mode; flashing unreduced). The frame counter goes off. The file-only keys ([music] name,
// [title] attractDelay) stay. Nothing is applied or saved: the caller applies (ApplyWindowSize,
// ApplyVSync, the music) and saves (SaveSettingsNow).
void UseDefaultSettings();
// Applied to the running program at once, from the options screen. ApplyWindowSize: WindowWidth
// and WindowHeight follow Resolution; a windowed window is resized and centred, a fullscreen one
// takes the size when it leaves fullscreen; the window then goes into or out of fullscreen as
// Fullscreen says (which afterwards says what the window did). The picture is scaled to the new
// size with its black bars, as in fullscreen. ApplyVSync switches the swap interval. Both do
// nothing before the window and the device exist.
void ApplyWindowSize();
void ApplyVSync();

// Writes every setting into the settings file now, in one replace (see above), unless this run
// must not (a replay, a demo, a file that could not be read). A failure is a line on stderr
// naming the file; the game goes on with the setting applied. In a browser the write also starts
// the copy into the page's storage (platform/base/SaveStore.h).
void SaveSettingsNow();

}  // namespace wendry
