#pragma once
// The player's settings: read from config.ini at start and written back whenever the player
// changes one (app/Settings.h). Plain globals: the shell changes them with function keys and the
// options screen, the game reads the sound ones and ReduceFlashing (drawing only).
#include <cstdint>
#include <string>

namespace wendry {

extern uint16_t WindowWidth;
extern uint16_t WindowHeight;
extern bool Fullscreen;  // the window covers the screen (Alt+Enter, F11)
// [screen] resolution: which window size (app/Settings.h: ResolutionSize).
extern int32_t Resolution;
// [screen] vsync: presentation waits for the display (or is paced to it); off presents at once.
extern bool VSync;
extern bool PostEffects;
// [graphics] reduceFlashing: no shockwave distortion, no full-screen brightness bursts (the bloom
// glow), every other flash softened (particles dimmed, blinking steady). Only the drawing
// changes: a recording replays identically either way.
extern bool ReduceFlashing;
// What the game's flashes become with ReduceFlashing: the particles' alpha is scaled by this, and
// a protected ship is drawn in this colour instead of blinking.
inline constexpr float SoftenedParticleAlpha = 0.5f;
inline constexpr uint32_t ProtectedShipColor = 0x80FFFFFF;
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
