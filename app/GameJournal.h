#pragma once
// Replays. Every run of the game is recorded into "last.wdj" in the folder of the high-score
// file, the run before it kept as "previous.wdj"; `wendry --replay FILE` plays a recording back
// frame for frame, and `wendry --verify-replay FILE` checks one without a window.
//
// The frame loop records the window messages and clock readings itself (TTirraApp::Record).
// What else the game's course depends on is recorded here, as journal values: the random
// generator's seed, the high score the game started with (shown, and beaten or not), and the
// post-effect switch at start (F2 presses are messages, so the pictures match as well). Every
// CheckpointInterval frames, and when the game ends, the world's digest goes in too; a replay
// compares its own and stops at the first frame that differs.
//
// The file is created, and last.wdj moved to previous.wdj, only once the first frame has been
// shown: a start that fails (no display, a damaged data file) leaves both recordings alone.
// Only the copy of the game that holds the save folder's run lock records; a second copy
// started meanwhile plays unrecorded and says so.
//
// A replay seeds the generator, fixes the high score (FixedHighScore: score.wdr is neither read
// nor written) and never writes config.ini; it is not recorded itself. So does a demo in attract
// mode, inside a live run whose recording pauses meanwhile.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/TirraApp.h"

namespace wendry {

// Ids of the journal values; never reuse a number.
enum TJournalValue : uint32_t { jvRandomSeed = 1, jvHighScore = 2, jvPostEffects = 3 };

inline constexpr char LastJournalName[] = "last.wdj";
inline constexpr char PreviousJournalName[] = "previous.wdj";
inline constexpr uint64_t CheckpointInterval = 60;

// The exact build, for bug reports: version, commit, build type and compiler.
std::string_view JournalBuildId();

// Has the application record into memory; the file in folder follows at the first frame (see
// above). Call after the random generator is seeded and the settings are read. A failure is a
// line on stderr and the game runs unrecorded.
void StartRecording(TTirraApp& app, const std::filesystem::path& folder);
// Records into the given file at once, with no rotation and no lock: for tools that make
// recordings (the shipped demos), never for a player's game.
void StartRecordingTo(TTirraApp& app, const std::string& file);
// AppCreate calls this once the game exists: a recording takes the high score the game starts with.
void JournalGameCreated();
// The frame's game update has run (HandleHotkeys calls it): counts the frame, creates the file
// after the first one, and records or checks a checkpoint when one is due.
void JournalFrameDone();
// The game is about to be freed: its last state is recorded, or checked, as a final checkpoint.
void JournalGameEnding();
// Writes the end mark and closes last.wdj; a second call does nothing. The program calls it when
// the window has closed; on a way out by an error, the writer's destructor finishes the file
// when main returns, so the recording of a failed run still plays back.
void FinishRecording();
// Why a run that should be recorded is not (a second copy of the game; a folder that cannot be
// locked), for the screen; empty otherwise.
std::string_view NotRecordedNotice();

// Reads the file (a FileError naming it when it is no replay of this game's logic, or damaged,
// which includes a checkpoint at a frame where the game takes none),
// restores what the recorded run started with, and has the application play the file. Call
// after the settings are read. A file cut short plays as far as it goes, with a line on stderr.
void StartReplay(TTirraApp& app, const std::string& path,
                 TTirraApp::ReplayEnd end = TTirraApp::ReplayEnd::Hold);
// Whether this run plays a file given with --replay. The session (app/ReplaySession.h) says how
// far it has been checked; CurrentRun.frames counts the frames it has played.
bool ReplayMode();
// Back to a normal run (the high score from its file, settings written at exit), once a replay
// has been verified, and in tests.
void ClearReplay();

// Attract mode's demos: a shipped recording played inside a live run (TTirraApp's interlude,
// which swaps in a run state of its own and compares the checkpoints: a demo that diverges ends,
// with a line on stderr). ReadDemo reads and checks one as StartReplay does (a FileError naming
// it). BeginDemo, where the interlude starts, seeds the demo run's generator and fixes its high
// score as the recording says; the live run gets them back with its own state.
struct DemoRecording {
    std::string path;
    InputJournal journal;
    uint32_t seed = 0;
    uint32_t highScore = 0;
};
void ReadDemo(const std::string& path, DemoRecording& demo);
void BeginDemo(const DemoRecording& demo);

}  // namespace wendry
