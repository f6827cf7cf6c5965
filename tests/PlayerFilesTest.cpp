// What quitting keeps is what the web page keeps whenever it is hidden (a page is closed without
// the game quitting): both go through KeepPlayerFiles, so the two can never disagree.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/MainProgram.h"
#include "app/ReplaySession.h"
#include "app/Settings.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "tests/support/GameWorld.h"

namespace wendry {
namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PlayerFiles, TheBeatenHighScoreAndTheSettingsAreKeptUnlessAReplayPlays) {
    const InputJournal journal;
    struct Case {
        const char* name;
        bool replay;
        std::vector<uint8_t> score;  // score.wdr afterwards
        bool settingsWritten;
    } cases[] = {
        {"a live run", false, {0x88, 0x13, 0, 0}, true},
        {"a replay", true, {0, 0, 0, 0}, false},
    };
    const std::string previousSettings = SettingsFileName;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameWorld world;  // score.wdr (0) in a fresh folder of its own
        SettingsFileName = world.PathOf("config.ini");
        std::ofstream(SettingsFileName) << "; the player's own\n";  // the game updates, never creates, it
        const std::vector<uint8_t> settingsBefore = ReadBytes(SettingsFileName);
        if (c.replay) CurrentReplay.Begin(ReplaySession::Kind::Replay, journal, "test.wdj", ReplaySession::End::Hold);
        world.G().HighScore = 5000;
        Game = &world.G();
        std::string errors;
        KeepPlayerFiles(errors);
        Game = nullptr;
        CurrentReplay.Clear();
        EXPECT_EQ(errors, "");
        EXPECT_EQ(ReadBytes(world.PathOf("score.wdr")), c.score);
        EXPECT_EQ(ReadBytes(SettingsFileName) != settingsBefore, c.settingsWritten);
        world.G().HighScore = 0;  // the world's own shutdown keeps nothing more
    }
    SettingsFileName = previousSettings;
}

}  // namespace
}  // namespace wendry
