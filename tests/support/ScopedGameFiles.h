#pragma once
// The player's files the game reads and writes (score.wdr, and config.ini unless the test keeps
// the settings where they are) moved into a test's own folder for one scope, and the names before
// put back on destruction, so a test that stops at a failed assertion never leaves the next one
// writing into the checkout.
//
//   test::TempDir dir;
//   test::ScopedGameFiles files(dir.Path());   // score.wdr and config.ini in dir
#include <string>

#include "app/Settings.h"
#include "game/Game.h"

namespace wendry::test {

class ScopedGameFiles {
public:
    enum class Settings { Moved, Kept };

    explicit ScopedGameFiles(const std::string& folder, Settings settings = Settings::Moved)
        : previousScore_(HighScoreFileName), previousSettings_(SettingsFileName) {
        HighScoreFileName = folder + "/score.wdr";
        if (settings == Settings::Moved) SettingsFileName = folder + "/config.ini";
    }
    ~ScopedGameFiles() {
        HighScoreFileName = previousScore_;
        SettingsFileName = previousSettings_;
    }
    ScopedGameFiles(const ScopedGameFiles&) = delete;
    ScopedGameFiles& operator=(const ScopedGameFiles&) = delete;

private:
    std::string previousScore_, previousSettings_;
};

}  // namespace wendry::test
