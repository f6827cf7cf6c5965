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

JournalWriter Writer;
// Held for the whole run by the copy that records: one recording per save folder.
SaveFolderLock RunLock(SaveFolderLock::Scope::Run);
std::string NotRecordedText;
std::filesystem::path RecordingFolder;
bool AttachPending = false;
// The file --replay plays (the session refers to it).
InputJournal ReplayJournal;

// Whether this run records into the journal file: a demo's run, swapped in, records nothing.
bool RecordingIntoFile() { return CurrentRun.recorder == &Writer && Writer.Recording(); }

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

// A checkpoint is due: recorded, or compared with the recording being watched. A replay whose
// world no longer matches stops there, and says where; so does a shipped demo (a game-logic
// change without new demos, which the tests catch) rather than show a game nobody played.
void Checkpoint() {
    if (!Game) return;
    if (RecordingIntoFile()) {
        Writer.AddCheckpoint(CurrentRun.frames, WorldDigest(*Game));
    } else if (CurrentReplay.Active()) {
        const std::optional<bool> same = CurrentReplay.CompareCheckpoint(CurrentRun.frames, WorldDigest(*Game));
        if (same && !*same && App) App->StopReplay();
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
    CurrentRun.frames = 0;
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
    CurrentRun.frames = 0;
    NotRecordedText.clear();
    AttachPending = false;
    Writer.Begin(GameLogicVersion, JournalBuildId());
    Writer.AddValue(jvRandomSeed, RandSeed());
    Writer.AddValue(jvPostEffects, PostEffects ? 1 : 0);
    if (Writer.Attach(file)) app.Record(&Writer);
}

void JournalGameCreated() {
    if (Game && RecordingIntoFile()) Writer.AddValue(jvHighScore, Game->HighScore);
}

void JournalFrameDone() {
    const uint64_t frames = ++CurrentRun.frames;
    // The update of the second frame runs once the first has been presented.
    if (AttachPending && frames >= 2 && RecordingIntoFile()) AttachRecording();
    if (frames % CheckpointInterval == 0) Checkpoint();
}

void JournalGameEnding() {
    if (CurrentRun.frames % CheckpointInterval != 0) Checkpoint();
}

void FinishRecording() {
    AttachPending = false;
    Writer.Finish();
    RunLock.Release();
}

std::string_view NotRecordedNotice() { return NotRecordedText; }

void ReadDemo(const std::string& path, DemoRecording& demo) {
    demo.path = path;
    demo.journal = JournalReader::Read(path, GameLogicVersion);
    CheckCheckpointFrames(demo.journal, path);
    demo.seed = static_cast<uint32_t>(RequiredValue(demo.journal, path, jvRandomSeed, "random seed", UINT32_MAX));
    demo.highScore = static_cast<uint32_t>(RequiredValue(demo.journal, path, jvHighScore, "high score", UINT32_MAX));
}

void BeginDemo(const DemoRecording& demo) {
    SetRandSeed(demo.seed);
    FixedHighScore = demo.highScore;
}

void StartReplay(TTirraApp& app, const std::string& path, TTirraApp::ReplayEnd end) {
    ReplayJournal = JournalReader::Read(path, GameLogicVersion);
    CheckCheckpointFrames(ReplayJournal, path);
    SetRandSeed(static_cast<uint32_t>(RequiredValue(ReplayJournal, path, jvRandomSeed, "random seed", UINT32_MAX)));
    FixedHighScore = static_cast<uint32_t>(RequiredValue(ReplayJournal, path, jvHighScore, "high score", UINT32_MAX));
    PostEffects = RequiredValue(ReplayJournal, path, jvPostEffects, "post-effect switch", 1) != 0;
    if (!ReplayJournal.cutShort.empty()) std::fprintf(stderr, "%s: %s\n", path.c_str(), ReplayJournal.cutShort.c_str());
    CurrentRun.frames = 0;
    app.Replay(&ReplayJournal, end, path);
}

bool ReplayMode() { return CurrentReplay.IsReplay(); }

void ClearReplay() {
    CurrentReplay.Clear();
    FixedHighScore.reset();
    ReplayJournal = InputJournal();
    CurrentRun.frames = 0;
}

}  // namespace wendry
