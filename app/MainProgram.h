#pragma once
// The main program's three callbacks for TTirraApp and what they share:
//   AppCreate   builds every resource while the window is being created, in a fixed order
//               (render device, shader test, font, textures, shader-only resources, audio, game);
//   AppProcess  runs one frame: the shell's function keys, the game's step, the drawing (plain,
//               or through the bloom and shockwave passes), the overlay texts, presentation;
//   AppDestroy  writes the high score and the settings back (KeepPlayerFiles) and releases
//               everything in order; it never throws (see ShutdownErrors).
// The resources live in the asset table (game/Assets.h).
#include <string>

#include "app/TirraApp.h"
#include "game/Assets.h"  // the asset table, and ShaderVersionsSupported for the shader test

namespace wendry {

extern TTirraApp* App;
// What went wrong while AppDestroy released everything (a high-score or settings file that
// could not be written), one message per line; empty when shutdown went well.
extern std::string ShutdownErrors;

void AppCreate(HWND Wnd);
// What quitting keeps, and what the web page keeps whenever it is hidden (a page is closed
// without the game quitting): the high score, when it beats the file's, and the settings, each
// on its own, so that a damaged score file (reported at start, and left alone) cannot cost the
// settings. A replay and a demo keep nothing. Each failure is added to errors, one per line.
void KeepPlayerFiles(std::string& errors);
void AppProcess();
void AppDestroy();

// The pad's Start and a lost focus as keys (ScreenKeys.h), the function keys (F2..F9, and Escape
// on the title screen), then the game's update.
void HandleHotkeys();

// One volume step of 0.1 (computed in extended precision). Only the bound in the direction of
// the step applies: a step down that reaches 0 or below gives exactly 0, a step up that reaches
// 1 or above gives exactly 1; anything else is rounded to single precision.
float VolumeStepDown(float Volume);
float VolumeStepUp(float Volume);

// Music control: the stream follows MusicEnabled and MusicVolume.
void ApplyMusicVolume();  // sets the stream's volume when music is enabled
void PlayMusic();         // plays (resumes) the stream when music is enabled
void PauseMusic();        // pauses the stream, whatever the setting

}  // namespace wendry
