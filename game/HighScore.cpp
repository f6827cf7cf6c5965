// The high-score file: four bytes, the score as an unsigned little-endian number, nothing else.
// Writes go to a temporary file renamed over the old one, so a crash never loses the score.
#include <cstdio>
#include <exception>

#include "game/Game.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"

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

void TGame::SaveHighScore() {
    if (FixedHighScore) return;
    const uint8_t bytes[4] = {static_cast<uint8_t>(HighScore), static_cast<uint8_t>(HighScore >> 8),
                              static_cast<uint8_t>(HighScore >> 16), static_cast<uint8_t>(HighScore >> 24)};
    WriteFileAtomically(HighScoreFileName, bytes, sizeof bytes);
}

// A high score reached in a game abandoned with Escape would otherwise only reach the file at
// the next game over. At shutdown it is written when it beats the file's value. A damaged file
// is left alone (the player may want it back).
void TGame::KeepHighScore() {
    highScoreKept_ = true;
    if (FixedHighScore) return;
    const uint32_t stored = FileExists(HighScoreFileName) ? ReadHighScoreFile(HighScoreFileName) : 0;
    if (HighScore > stored || !FileExists(HighScoreFileName)) SaveHighScore();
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
