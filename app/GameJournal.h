#pragma once
// Replays. Every run of the game is recorded into "last.wdj" in the folder of the high-score
// file, the run before it kept as "previous.wdj"; `wendry --replay FILE` plays a recording back
// frame for frame.
//
// The frame loop records the window messages and clock readings itself (TTirraApp::Record).
// What else the game's course depends on is recorded here, as journal values: the random
// generator's seed, the high score the game started with (shown, and beaten or not), and the
// post-effect switch at start (F2 presses are messages, so the pictures match as well).
//
// A replay seeds the generator, fixes the high score (FixedHighScore: score.wdr is neither read
// nor written) and never writes config.ini; it is not recorded itself.
#include <filesystem>
#include <string>
#include <string_view>

#include "app/TirraApp.h"

namespace wendry {

// Ids of the journal values; never reuse a number.
enum TJournalValue : uint32_t { jvRandomSeed = 1, jvHighScore = 2, jvPostEffects = 3 };

inline constexpr char LastJournalName[] = "last.wdj";
inline constexpr char PreviousJournalName[] = "previous.wdj";

// The build a journal belongs to: the game's version and the compiler that built it (floating
// point results, and so the game's course, may differ between them).
std::string_view JournalBuildId();

// Moves last.wdj in folder to previous.wdj, starts a new last.wdj and has the application record
// into it. Call after the random generator is seeded and the settings are read. A failure is a
// line on stderr and the game runs unrecorded.
void StartRecording(TTirraApp& app, const std::filesystem::path& folder);
// AppCreate calls this once the game exists: a recording takes the high score the game starts with.
void JournalGameCreated();
// Writes the end mark and closes last.wdj; a second call does nothing. The program calls it when
// the window has closed; on a way out by an error, the writer's destructor finishes the file
// when main returns, so the recording of a failed run still plays back.
void FinishRecording();

// Reads the file (a FileError naming it when it is no replay of this build, damaged or cut
// short), restores what the recorded run started with, and has the application play the file,
// holding its last frame at the end. Call after the settings are read.
void StartReplay(TTirraApp& app, const std::string& path);
bool ReplayMode();
// Tests: back to a normal run (the high score from its file, settings written at exit).
void ClearReplay();

}  // namespace wendry
