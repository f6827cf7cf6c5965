// The high-score file: four bytes, the score as an unsigned little-endian number, nothing else.
// Writes go to a temporary file renamed over the old one, so a crash never loses the score, and
// happen only under the folder's save lock, so two copies of the game never lose each other's.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "game/Game.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SaveFolderLock.h"

namespace wendry {

std::string HighScoreFileName = "score.wdr";
HighScoreLockWait HighScoreLockWaits;

uint32_t ReadHighScoreFile(const std::string& FileName) {
    FileStream stream(FileName);
    uint8_t bytes[4];
    stream.Read(bytes, sizeof bytes);
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void TGame::LoadHighScore() {
    if (FixedHighScore) {
        HighScore = *FixedHighScore;
        return;
    }
    if (FileExists(HighScoreFileName)) {
        HighScore = ReadHighScoreFile(HighScoreFileName);
    } else {
        SaveHighScore();
    }
}

namespace {

// The folder whose lock guards the file: the one its name is in.
std::filesystem::path HighScoreFolder() {
    const std::filesystem::path folder = PathFromUtf8(NativePath(HighScoreFileName)).parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

std::string Duration(int milliseconds) {
    return milliseconds >= 1000 ? std::to_string(milliseconds / 1000) + " s" : std::to_string(milliseconds) + " ms";
}

}  // namespace

// Another copy of the game may have saved a higher score since this one read the file: the
// file is read again under the folder's save lock and the larger score kept, in the file and
// on screen. Without the lock there is no saving: a copy whose save outlasts the wait (a slow
// fsync) would have its better score overwritten by the one read before its rename.
bool TGame::SaveHighScoreLocked(int lockWaitMs) {
    if (FixedHighScore) return true;
    SaveFolderLock lock(SaveFolderLock::Scope::Save);
    if (!lock.Acquire(HighScoreFolder(), lockWaitMs)) {
        if (!lock.Failure().empty()) throw FileError(HighScoreFileName, "high score not saved: " + lock.Failure());
        return false;
    }
    if (FileExists(HighScoreFileName)) {
        // A damaged file stops here with its error, and is left alone.
        const uint32_t stored = ReadHighScoreFile(HighScoreFileName);
        if (stored >= HighScore) {
            HighScore = stored;
            return true;
        }
    }
    const uint8_t bytes[4] = {static_cast<uint8_t>(HighScore), static_cast<uint8_t>(HighScore >> 8),
                              static_cast<uint8_t>(HighScore >> 16), static_cast<uint8_t>(HighScore >> 24)};
    WriteFileAtomically(HighScoreFileName, bytes, sizeof bytes);
    return true;
}

// The score stays in HighScore, so the next game over or the exit saves it.
void TGame::SaveHighScore() {
    if (!SaveHighScoreLocked(HighScoreLockWaits.GameOverMs))
        std::fprintf(stderr, "%s: high score %u not saved yet: another copy of the game is saving (%s held); "
                     "it is saved at the next game over or at exit\n",
                     HighScoreFileName.c_str(), static_cast<unsigned>(HighScore), SaveFolderLock::FileName);
}

// A high score reached in a game abandoned with Escape would otherwise only reach the file at
// the next game over. At shutdown it is written when it beats the file's value. A damaged file
// is left alone (the player may want it back).
void TGame::KeepHighScore() {
    highScoreKept_ = true;
    if (SaveHighScoreLocked(HighScoreLockWaits.GameOverMs)) return;
    // The last chance to save it: the wait is long, and the player is told why the game does
    // not close yet.
    std::fprintf(stderr, "%s: waiting for another copy of the game to finish saving (%s held)\n",
                 HighScoreFileName.c_str(), SaveFolderLock::FileName);
    if (SaveHighScoreLocked(HighScoreLockWaits.ExitMs)) return;
    throw FileError(HighScoreFileName, "high score " + std::to_string(HighScore) +
                                           " not saved: another copy of the game kept " + SaveFolderLock::FileName +
                                           " locked for " + Duration(HighScoreLockWaits.ExitMs));
}

// The destructor cannot pass an error on: it reports it on stderr.
void TGame::KeepHighScoreAtExit() {
    if (highScoreKept_) return;
    try {
        KeepHighScore();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "High score not saved: %s\n", error.what());
    }
}

}  // namespace wendry
