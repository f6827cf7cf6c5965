#pragma once
// Attract mode, as arcade cabinets have it: when the title screen has waited AttractDelayMs
// (config.ini's [title] attractDelay, 30 s) with no key or pad input, the shipped demos
// (data/demos/*.wdj, in name order, one after the other) play on it with "DEMO" shown, each
// through the replay machinery (TTirraApp's interlude), so the world goes exactly as recorded.
// Any key or pad button brings the title back at once and does nothing else; so does the
// demo's end, or a minute of its play.
//
// A demo is a game of its own: a second TGame, with the recording's seed and high score, while
// the player's game waits on its title. It reads the demo file only: never score.wdr, config.ini
// or the player's recordings, and the live recording of the run gets nothing of it.
// Off during a replay, and when [title] attract is 0.
#include <cstddef>
#include <filesystem>

namespace wendry {

// Lists the demos of the folder (its *.wdj files, in name order); none, or no folder, leaves
// attract mode idle. Call before the run.
void FindDemos(const std::filesystem::path& folder);
size_t DemoCount();
// Once a frame, before the game's update (HandleHotkeys): counts the title's idle time, asks for a
// demo when it is due, and ends one that is over.
void AttractFrame();
// Whether a demo is on screen, and "DEMO" over it (after the game's own drawing).
bool DemoPlaying();
void DrawAttract();
// Tests: what attract mode remembers (the next demo, the idle time) back to a fresh start.
void ResetAttract();

}  // namespace wendry
