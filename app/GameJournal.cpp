// Recording every run into last.wdj and starting a replay.
#include "app/GameJournal.h"

#include <cstdio>
#include <system_error>

#include "app/CommandLine.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/Settings.h"
#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Random.h"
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
InputJournal ReplayJournal;
bool InReplay = false;

uint64_t RequiredValue(const InputJournal& journal, const std::string& path, TJournalValue id, const char* name,
                       uint64_t limit) {
    const std::optional<uint64_t> value = journal.FindValue(id);
    if (!value || *value > limit) throw FileError(path, std::string("damaged: no valid ") + name);
    return *value;
}

}  // namespace

std::string_view JournalBuildId() {
    static const std::string id = VersionText() + ", " + Compiler;
    return id;
}

void StartRecording(TTirraApp& app, const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path last = folder / LastJournalName;
    if (std::filesystem::exists(last, error)) {
        std::filesystem::rename(last, folder / PreviousJournalName, error);
        if (error)
            std::fprintf(stderr, "Previous replay not kept: %s: %s\n", Utf8Path(last).c_str(), error.message().c_str());
    }
    if (!Writer.Open(Utf8Path(last), JournalBuildId())) return;
    Writer.AddValue(jvRandomSeed, RandSeed());
    Writer.AddValue(jvPostEffects, PostEffects ? 1 : 0);
    app.Record(&Writer);
}

void JournalGameCreated() {
    if (Game && Writer.Recording()) Writer.AddValue(jvHighScore, Game->HighScore);
}

void FinishRecording() { Writer.Finish(); }

void StartReplay(TTirraApp& app, const std::string& path) {
    ReplayJournal = JournalReader::Read(path, JournalBuildId());
    SetRandSeed(static_cast<uint32_t>(RequiredValue(ReplayJournal, path, jvRandomSeed, "random seed", UINT32_MAX)));
    FixedHighScore = static_cast<uint32_t>(RequiredValue(ReplayJournal, path, jvHighScore, "high score", UINT32_MAX));
    PostEffects = RequiredValue(ReplayJournal, path, jvPostEffects, "post-effect switch", 1) != 0;
    InReplay = true;
    app.Replay(&ReplayJournal, TTirraApp::ReplayEnd::Hold);
}

bool ReplayMode() { return InReplay; }

void ClearReplay() {
    InReplay = false;
    FixedHighScore.reset();
    ReplayJournal = InputJournal();
}

}  // namespace wendry
