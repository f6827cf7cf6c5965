#pragma once
// The player's settings: read from config.ini at start, the sound and music ones and fullscreen
// written back at exit. Plain globals: the shell changes them with function keys, the game reads the sound ones.
#include <cstdint>
#include <string>

namespace wendry {

extern uint16_t WindowWidth;
extern uint16_t WindowHeight;
extern bool Fullscreen;  // the window covers the screen (Alt+Enter, F11)
// [screen] resolution: which window size (app/Settings.h: ResolutionSize).
extern int32_t Resolution;
extern bool VSync;
extern bool PostEffects;
// No shockwave distortion, no full-screen brightness bursts, every other flash softened.
extern bool ReduceFlashing;
extern bool ShowFPS;
extern bool SoundsEnabled;
extern float SoundVolume;
extern bool MusicEnabled;
extern float MusicVolume;
extern std::string MusicName;
// Attract mode: the shipped demos play when the title screen has waited AttractDelayMs with no input.
extern bool AttractMode;
extern uint32_t AttractDelayMs;

}  // namespace wendry
