/*
 * Storage for the player's settings, holding the values in force until config.ini is read; all
 * start off, zero or empty except VSync and AttractDelayMs.
 */
#include "game/Settings.h"

namespace wendry {

uint16_t WindowWidth = 0;
uint16_t WindowHeight = 0;
bool Fullscreen = false;
int32_t Resolution = 0;
bool VSync = true;
bool PostEffects = false;
bool ReduceFlashing = false;
bool ShowFPS = false;
bool SoundsEnabled = false;
float SoundVolume = 0.0f;
bool MusicEnabled = false;
float MusicVolume = 0.0f;
std::string MusicName;
bool AttractMode = false;
// 30000 ms is thirty seconds of idle title screen before the demos start.
uint32_t AttractDelayMs = 30000;

}  // namespace wendry
