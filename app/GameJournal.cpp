// Recording every run into last.wdj and starting a replay.
#include "app/GameJournal.h"

#include <cinttypes>
#include <cstdio>
#include <system_error>

#include "BuildCommit.h"
#include "app/CommandLine.h"
#include "app/MainProgram.h"
#include "game/Game.h"
#include "game/GameLogicVersion.h"
#include "game/Settings.h"
#include "game/WorldDigest.h"
#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Random.h"
#include "platform/base/SaveStore.h"
#include "platform/base/SaveFolderLock.h"
#include "platform/window/JournalReader.h"
#include "platform/window/JournalWriter.h"

namespace wendry {
namespace {

#if defined(__clang__)
constexpr char Compiler[] = "clang " __clang_version__;
#elif defined(__GNUC__)
constexpr char Compiler[] = "gcc " __VERSION__;
#else
constexpr char Compiler[] = "unknown compiler";
#endif

constexpr char ReplayEndedText[] = "The replay ended. Escape closes the window.";

JournalWriter Writer;
// Held for the whole run by the copy that records: one recording per save folder.
SaveFolderLock RunLock(SaveFolderLock::Scope::Run);
std::string NotRecordedText;
std::filesystem::path RecordingFolder;
bool AttachPending = false;
uint64_t Frames = 0;

using CheckpointIterator = InputJournal::CheckpointList::Iterator;

InputJournal ReplayJournal;
std::string ReplayPath;
bool InReplay = false;
CheckpointIterator NextCheckpoint;
// The first checkpoint of the file the replay went past without comparing.
std::optional<uint64_t> Passed;
uint64_t Matched = 0;
std::optional<uint64_t> DivergedAt;
std::string DivergedText;

// A demo playing inside a live run, and what the live run had when it began.
const DemoRecording* Demo = nullptr;
CheckpointIterator DemoNextCheckpoint;
std::optional<uint64_t> DemoPassed;
bool DemoDiverged = false;
uint64_t LiveFrames = 0;
uint32_t LiveSeed = 0;
std::optional<uint32_t> LiveFixedHighScore;

uint64_t RequiredValue(const InputJournal& journal, const std::string& path, TJournalValue id, const char* name,
                       uint64_t limit) {
    const std::optional<uint64_t> value = journal.FindValue(id);
    if (!value || *value > limit) throw FileError(path, std::string("damaged: no valid ") + name);
    return *value;
}

// The first frame is on screen: the run is worth keeping. The last recording becomes the
// previous one, and only then is the new file created, so last.wdj is never cut to nothing
// while its game is still the only copy.
void AttachRecording() {
    AttachPending = false;
    std::error_code error;
    const std::filesystem::path last = RecordingFolder / LastJournalName;
    // A last.wdj without a frame (a full disk let the run before write nothing) keeps no game:
    // it is replaced where it is, so that it never takes the place of a previous.wdj that does.
    if (std::filesystem::exists(last, error) && !JournalReader::HoldsNoFrame(Utf8Path(last))) {
        std::filesystem::rename(last, RecordingFolder / PreviousJournalName, error);
        if (error) {
            std::fprintf(stderr, "Replay not recorded: %s cannot become %s: %s\n", Utf8Path(last).c_str(),
                         PreviousJournalName, error.message().c_str());
            Writer.Finish();  // never attached: dropped
            return;
        }
        SaveStoreChanged();
    }
    Writer.Attach(Utf8Path(last));
}

// A replay's world no longer matches the recording: say where, on stderr and on screen, and stop.
void Diverged(uint64_t frame) {
    DivergedAt = frame;
    DivergedText = "The replay diverged at frame " + std::to_string(frame) + ". Escape closes the window.";
    std::fprintf(stderr, "%s: the replay diverged at frame %" PRIu64 "\n", ReplayPath.c_str(), frame);
    std::fflush(stderr);
    if (App) App->StopReplay();
}

// Whether the world matches the checkpoint recorded for this frame, if there is one: nullopt
// when the journal has none for it. A checkpoint the replay has gone past is noted in passed.
std::optional<bool> CompareCheckpoint(const InputJournal& journal, CheckpointIterator& next,
                                      std::optional<uint64_t>& passed) {
    for (; next != journal.checkpoints.end() && next->frame < Frames; ++next)
        if (!passed) passed = next->frame;
    if (next == journal.checkpoints.end() || next->frame != Frames) return std::nullopt;
    const bool same = next->digest == WorldDigest(*Game);
    ++next;
    return same;
}

// The game takes a checkpoint every CheckpointInterval frames and one as it ends, so a
// checkpoint anywhere else is one no replay would ever compare: such a file is refused, so that
// every checkpoint a file carries is checked.
void CheckCheckpointFrames(const InputJournal& journal, const std::string& path) {
    size_t left = journal.checkpoints.size();
    for (const InputJournal::Checkpoint& c : journal.checkpoints) {
        --left;
        if (c.frame == 0 || (c.frame % CheckpointInterval != 0 && left > 0))
            throw FileError(path, "damaged: a checkpoint at frame " + std::to_string(c.frame) +
                                      ", where the game takes none");
    }
}

void Checkpoint() {
    if (!Game) return;
    if (Demo) {
        // A shipped demo that no longer follows its recording (a game-logic change without new
        // demos, which the tests catch) ends at once instead of showing a game nobody played.
        const std::optional<bool> same = CompareCheckpoint(Demo->journal, DemoNextCheckpoint, DemoPassed);
        if (same && !*same && !DemoDiverged) {
            DemoDiverged = true;
            std::fprintf(stderr, "%s: the replay diverged at frame %" PRIu64 "\n", Demo->path.c_str(), Frames);
            if (App) App->StopReplay();
        }
    } else if (Writer.Recording()) {
        Writer.AddCheckpoint(Frames, WorldDigest(*Game));
    } else if (InReplay && !DivergedAt) {
        const std::optional<bool> same = CompareCheckpoint(ReplayJournal, NextCheckpoint, Passed);
        if (!same) return;
        if (*same)
            ++Matched;
        else
            Diverged(Frames);
    }
}

}  // namespace

std::string_view JournalBuildId() {
    static const std::string id =
        VersionText() + " (" + WENDRY_COMMIT + ", " + WENDRY_BUILD_TYPE + "), " + Compiler;
    return id;
}

void StartRecording(TTirraApp& app, const std::filesystem::path& folder) {
    RecordingFolder = folder;
    Frames = 0;
    NotRecordedText.clear();
    // A second copy of the game would move the first one's open recording away: it plays
    // unrecorded instead, and says so.
    if (!RunLock.TryAcquire(folder)) {
        NotRecordedText = RunLock.Failure().empty()
                              ? "Another copy of the game is running: this game is not recorded."
                              : "This game is not recorded: " + RunLock.Failure();
        std::fprintf(stderr, "%s\n", NotRecordedText.c_str());
        return;
    }
    Writer.Begin(GameLogicVersion, JournalBuildId());
    Writer.AddValue(jvRandomSeed, RandSeed());
    Writer.AddValue(jvPostEffects, PostEffects ? 1 : 0);
    AttachPending = true;
    app.Record(&Writer);
}

void StartRecordingTo(TTirraApp& app, const std::string& file) {
    RecordingFolder.clear();
    Frames = 0;
    NotRecordedText.clear();
    AttachPending = false;
    Writer.Begin(GameLogicVersion, JournalBuildId());
    Writer.AddValue(jvRandomSeed, RandSeed());
    Writer.AddValue(jvPostEffects, PostEffects ? 1 : 0);
    if (Writer.Attach(file)) app.Record(&Writer);
}

void JournalGameCreated() {
    if (Game && Writer.Recording() && !Demo) Writer.AddValue(jvHighScore, Game->HighScore);
}

void JournalFrameDone() {
    ++Frames;
    // The update of the second frame runs once the first has been presented.
    if (AttachPending && Frames >= 2 && !Demo) AttachRecording();
    if (Frames % CheckpointInterval == 0) Checkpoint();
}

void JournalGameEnding() {
    if (Frames % CheckpointInterval != 0) Checkpoint();
}

void FinishRecording() {
    AttachPending = false;
    Writer.Finish();
    RunLock.Release();
}

bool RecordingActive() { return Writer.Recording(); }
std::string_view NotRecordedNotice() { return NotRecordedText; }

void ReadDemo(const std::string& path, DemoRecording& demo) {
    demo.path = path;
    demo.journal = JournalReader::Read(path, GameLogicVersion);
    CheckCheckpointFrames(demo.journal, path);
    demo.seed = static_cast<uint32_t>(RequiredValue(demo.journal, path, jvRandomSeed, "random seed", UINT32_MAX));
    demo.highScore = static_cast<uint32_t>(RequiredValue(demo.journal, path, jvHighScore, "high score", UINT32_MAX));
}

void BeginDemo(const DemoRecording& demo) {
    if (Demo) return;
    Demo = &demo;
    DemoNextCheckpoint = demo.journal.checkpoints.begin();
    DemoPassed.reset();
    DemoDiverged = false;
    LiveFrames = Frames;
    Frames = 0;
    LiveSeed = RandSeed();
    LiveFixedHighScore = FixedHighScore;
    SetRandSeed(demo.seed);
    FixedHighScore = demo.highScore;
}

void EndDemo() {
    if (!Demo) return;
    Demo = nullptr;
    Frames = LiveFrames;
    SetRandSeed(LiveSeed);
    FixedHighScore = LiveFixedHighScore;
}

bool DemoMode() { return Demo != nullptr; }

void StartReplay(TTirraApp& app, const std::string& path, TTirraApp::ReplayEnd end) {
    ReplayJournal = JournalReader::Read(path, GameLogicVersion);
    CheckCheckpointFrames(ReplayJournal, path);
    SetRandSeed(static_cast<uint32_t>(RequiredValue(ReplayJournal, path, jvRandomSeed, "random seed", UINT32_MAX)));
    FixedHighScore = static_cast<uint32_t>(RequiredValue(ReplayJournal, path, jvHighScore, "high score", UINT32_MAX));
    PostEffects = RequiredValue(ReplayJournal, path, jvPostEffects, "post-effect switch", 1) != 0;
    if (!ReplayJournal.cutShort.empty()) std::fprintf(stderr, "%s: %s\n", path.c_str(), ReplayJournal.cutShort.c_str());
    ReplayPath = path;
    InReplay = true;
    Frames = 0;
    NextCheckpoint = ReplayJournal.checkpoints.begin();
    Passed.reset();
    Matched = 0;
    DivergedAt.reset();
    app.Replay(&ReplayJournal, end);
}

bool ReplayMode() { return InReplay; }
std::optional<uint64_t> ReplayDivergedAt() { return DivergedAt; }
uint64_t CheckpointsMatched() { return Matched; }
uint64_t ReplayCheckpointCount() { return InReplay ? ReplayJournal.checkpoints.size() : 0; }
std::optional<uint64_t> ReplayUncomparedCheckpoint() {
    if (!InReplay) return std::nullopt;
    if (Passed) return Passed;
    if (NextCheckpoint != ReplayJournal.checkpoints.end()) return NextCheckpoint->frame;
    return std::nullopt;
}
uint64_t ReplayFramesPlayed() { return InReplay ? Frames : 0; }
std::string_view ReplayEndText() { return DivergedAt ? std::string_view(DivergedText) : ReplayEndedText; }

void ClearReplay() {
    InReplay = false;
    FixedHighScore.reset();
    ReplayJournal = InputJournal();
    ReplayPath.clear();
    DivergedAt.reset();
    Frames = 0;
    Matched = 0;
    NextCheckpoint = {};
    Passed.reset();
}

}  // namespace wendry
