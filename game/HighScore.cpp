// The high-score file: four bytes, the score as an unsigned little-endian number, nothing else.
// Writes go to a temporary file renamed over the old one, so a crash never loses the score, and
// happen under the folder's save lock, so two copies of the game never lose each other's.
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
std::optional<uint32_t> FixedHighScore;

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

}  // namespace

// Another copy of the game may have saved a higher score since this one read the file: the
// file is read again under the folder's save lock and the larger score kept, in the file and
// on screen. A lock that cannot be had (a folder nobody may write, a copy hung while saving)
// does not cost the score: it is saved without it after a short wait.
void TGame::SaveHighScore() {
    if (FixedHighScore) return;
    constexpr int LockWaitMs = 2000;
    SaveFolderLock lock(SaveFolderLock::Scope::Save);
    lock.Acquire(HighScoreFolder(), LockWaitMs);
    if (FileExists(HighScoreFileName)) {
        // A damaged file stops here with its error, and is left alone.
        const uint32_t stored = ReadHighScoreFile(HighScoreFileName);
        if (stored >= HighScore) {
            HighScore = stored;
            return;
        }
    }
    const uint8_t bytes[4] = {static_cast<uint8_t>(HighScore), static_cast<uint8_t>(HighScore >> 8),
                              static_cast<uint8_t>(HighScore >> 16), static_cast<uint8_t>(HighScore >> 24)};
    WriteFileAtomically(HighScoreFileName, bytes, sizeof bytes);
}

// A high score reached in a game abandoned with Escape would otherwise only reach the file at
// the next game over. At shutdown it is written when it beats the file's value. A damaged file
// is left alone (the player may want it back).
void TGame::KeepHighScore() {
    highScoreKept_ = true;
    SaveHighScore();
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
