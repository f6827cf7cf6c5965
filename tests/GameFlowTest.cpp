// The screens and their keys, a new game, pause and game over, the ship's firing rhythm and
// fly-in, scoring and extra lives.
#include <gtest/gtest.h>

#include "game/Game.h"
#include "platform/window/FrameState.h"
#include "tests/support/GameWorld.h"

namespace wendry {
namespace {

using test::GameWorld;

// The second GameWorld argument becomes the first StateTime (777 in the GameCreate test). Here it
// is 0, so each logo's 3000 ms are counted from a round start.
TEST(GameScreens, LogosShowThreeSecondsEachThenTheTitleStays) {
    GameWorld world(1, 0);
    TGame& g = world.G();
    // At 2999 ms the first logo still shows. The next millisecond reaches 3000 and switches, and
    // StateTime takes that moment, so the second logo's 3000 ms run from 3000 to 6000.
    world.Frame(2999);
    EXPECT_EQ(g.State, gsLogo1);
    world.Frame(1);
    EXPECT_EQ(g.State, gsLogo2);
    EXPECT_EQ(g.StateTime, 3000u);
    world.Frame(2999);
    EXPECT_EQ(g.State, gsLogo2);
    world.Frame(1);
    EXPECT_EQ(g.State, gsMenu);
    // A hundred frames of 100 ms are ten seconds: the title screen has no timeout and waits for a
    // key.
    for (int i = 0; i < 100; ++i) world.Frame(100);
    EXPECT_EQ(g.State, gsMenu);
}

// Each case sets the state and flags by hand, releases one or two keys, and runs a single 16 ms
// frame, so both keys are handled in that same frame.
TEST(GameScreens, TransitionTable) {
    struct Case {
        TGameState from;
        bool paused, gameOver;
        uint8_t key1, key2;
        TGameState to;
        bool pausedAfter;
    } cases[] = {
        {gsLogo1, false, false, VK_SPACE, 0, gsMenu, false},
        {gsLogo2, false, false, VK_SPACE, 0, gsMenu, false},
        {gsLogo1, false, false, VK_ESCAPE, 0, gsLogo1, false},
        {gsMenu, false, false, VK_SPACE, 0, gsPlaying, false},
        {gsMenu, false, false, VK_F1, 0, gsHelp, false},
        {gsMenu, false, false, VK_SPACE, VK_F1, gsHelp, false},  // the game is built all the same
        {gsMenu, false, false, VK_ESCAPE, 0, gsMenu, false},     // the shell closes the program
        {gsHelp, false, false, VK_ESCAPE, 0, gsMenu, false},
        {gsHelp, false, false, VK_SPACE, 0, gsHelp, false},
        {gsPlaying, false, false, VK_ESCAPE, 0, gsPlaying, true},
        {gsPlaying, true, false, VK_SPACE, 0, gsPlaying, false},
        {gsPlaying, true, false, VK_ESCAPE, 0, gsMenu, true},
        {gsPlaying, false, true, VK_ESCAPE, 0, gsMenu, false},
        {gsPlaying, true, true, VK_SPACE, 0, gsPlaying, false},
    };
    for (const Case& c : cases) {
        GameWorld world;
        TGame& g = world.G();
        // A case that starts in play needs a built level and a non-zero score, so that the cases
        // that fall back to the menu can show both being cleared.
        if (c.from == gsPlaying) {
            g.NewGame();
            g.Score = 1234;
        }
        // These are set after NewGame because NewGame itself leaves gsPlaying, unpaused and not
        // over, as the GameNewGame test checks.
        g.State = c.from;
        g.Paused = c.paused;
        g.GameOver = c.gameOver;
        world.ReleaseKey(c.key1);
        if (c.key2) world.ReleaseKey(c.key2);
        world.Frame(16);
        EXPECT_EQ(g.State, c.to) << int(c.from) << " key " << int(c.key1);
        EXPECT_EQ(g.Paused, c.pausedAfter) << int(c.from) << " key " << int(c.key1);
        // Space on the menu builds level one, which has 48 aliens.
        if (c.to == gsPlaying && c.from == gsMenu) {
            EXPECT_EQ(g.Enemies.Count(), 48);
        }
        // Only the menu row with Space and F1 releases a second key: the help screen is shown, yet
        // the level has still been built.
        if (c.key2) {
            EXPECT_EQ(g.Enemies.Count(), 48);
        }
        // Leaving play for the menu, whether from the pause or from a game over, resets the score
        // and empties the alien list.
        if (c.from == gsPlaying && c.to == gsMenu) {
            EXPECT_EQ(g.Score, 0u);
            EXPECT_EQ(g.Enemies.Count(), 0);
        }
        // Escape and Space are used up on the play screen; everything is cleared elsewhere.
        EXPECT_EQ(KeyReleased[VK_ESCAPE], 0);
        // On an unpaused play screen Space is not checked here; in every other case it must have
        // been cleared.
        if (g.State != gsPlaying || c.paused) {
            EXPECT_EQ(KeyReleased[VK_SPACE], 0);
        }
    }
}

TEST(GameScreens, PauseFreezesTheWorldButNotTheClock) {
    GameWorld world;
    TGame& g = world.G();
    world.StartGame();
    world.ReleaseKey(VK_ESCAPE);
    world.Frame(16);
    ASSERT_TRUE(g.Paused);
    // The first alien's X is taken after the pause. Fifty frames of 100 ms would move it if the
    // world still updated, yet the state stays gsPlaying throughout.
    const float x = g.Enemies[0]->X;
    for (int i = 0; i < 50; ++i) world.Frame(100);
    EXPECT_FLOAT_EQ(g.Enemies[0]->X, x);
    EXPECT_EQ(g.State, gsPlaying);
    // Space ends the pause, and the same 16 ms frame already moves the alien.
    world.ReleaseKey(VK_SPACE);
    world.Frame(16);
    EXPECT_FALSE(g.Paused);
    EXPECT_NE(g.Enemies[0]->X, x);
}

TEST(GameNewGame, ResetsScoreLivesAndBuildsLevelOne) {
    GameWorld world;
    TGame& g = world.G();
    // Every field is dirtied first. Only HighScore must survive NewGame, and the ship starts again
    // with 2 lives.
    g.HighScore = 777;
    g.Score = 500;
    g.Level = 9;
    g.BonusScore = 99;
    g.GameOver = true;
    g.Paused = true;
    g.NewGame();
    EXPECT_EQ(g.Level, 1);
    EXPECT_EQ(g.Score, 0u);
    EXPECT_EQ(g.BonusScore, 0u);
    EXPECT_EQ(g.HighScore, 777u);
    EXPECT_EQ(g.Ship->Lives, 2);
    EXPECT_FALSE(g.Paused);
    EXPECT_FALSE(g.GameOver);
    EXPECT_EQ(g.State, gsPlaying);
    EXPECT_EQ(g.Enemies.Count(), 48);
}

TEST(GameShip, FliesInCannotFireUntilReadyThenFiresEvery500ms) {
    GameWorld world;
    TGame& g = world.G();
    g.NewGame();
    g.AttackInterval = 1000000;
    // KeyDown is the held state, not a release, so Space stays held for the whole test. It is
    // cleared at the end because later tests see the same array.
    KeyDown[VK_SPACE] = 1;
    // Inactive for 1500 ms: not moving, not firing.
    while (!TGame::Elapsed(g.Ship->SpawnTime, 1500)) {
        EXPECT_FLOAT_EQ(g.Ship->Y, 832);
        EXPECT_EQ(g.Bullets.Count(), 0);
        world.Frame(16);
    }
    // Flying in: no shots until ready.
    int framesEntering = 0;
    // The cap of 1000 frames (16 s of game time) ends the loop if the ship never becomes ready, so
    // the ASSERT below fails instead of the test hanging.
    while (g.Ship->Phase == spEntering && framesEntering < 1000) {
        world.Frame(16);
        if (g.Ship->Phase == spEntering) {
            EXPECT_EQ(g.Bullets.Count(), 0);
        }
        ++framesEntering;
    }
    ASSERT_EQ(g.Ship->Phase, spReady);
    // The ship comes up from below, with Y falling towards TargetY (704). It turns ready once it
    // is less than one unit away, without being set onto TargetY.
    EXPECT_LT(g.Ship->Y - g.Ship->TargetY, 1.0f);
    EXPECT_GT(g.Ship->Y, g.Ship->TargetY);  // not snapped
    world.Frame(16);
    EXPECT_EQ(g.Bullets.Count(), 1);  // at once: the spawn was long ago
    const uint32_t first = ElapsedMs;
    int shots = 1;
    // Frames of 10 ms land exactly on 2000 ms, so the loop's last frame is the one at 2000 and its
    // shot counts. One shot at 0 plus four more at 500 ms spacing give 5.
    while (ElapsedMs - first < 2000) {
        const int before = g.Bullets.Count();
        world.Frame(10);
        if (g.Bullets.Count() > before) ++shots;
    }
    EXPECT_EQ(shots, 5);  // at 0, 500, 1000, 1500, 2000 ms
    KeyDown[VK_SPACE] = 0;
}

TEST(GameShip, ALongFrameDuringTheFlyInNeverCarriesTheShipPastItsRestingHeight) {
    GameWorld world;
    TGame& g = world.G();
    g.NewGame();
    g.AttackInterval = 1000000;
    // RunUntil skips the 1500 ms wait after spawning.
    world.RunUntil([&] { return TGame::Elapsed(g.Ship->SpawnTime, 1500); });
    for (const uint32_t stall : {300u, 700u, 5000u}) {
        // Each stall restarts the fly-in 200 units below the resting height. A single frame of
        // 300, 700 or 5000 ms must end it ready, no further than TargetY and within one unit of
        // it.
        g.Ship->Y = g.Ship->TargetY + 200;
        g.Ship->Phase = spEntering;
        world.Frame(stall);
        EXPECT_EQ(g.Ship->Phase, spReady) << stall;
        EXPECT_GE(g.Ship->Y, g.Ship->TargetY) << stall;
        EXPECT_LT(g.Ship->Y - g.Ship->TargetY, 1.0f) << stall;
    }
}

TEST(GameShip, ArrowKeysMoveWithinBoundsCheckedBeforeTheMove) {
    GameWorld world;
    TGame& g = world.G();
    world.StartGame();
    // Left moves 4.8 units per 16 ms frame. From 66 the bound test sees 66, still above 64, so the
    // move lands at 61.2; the next frame sees 61.2 and sets X to 64.
    g.Ship->X = 66;
    KeyDown[VK_LEFT] = 1;
    world.Frame(16);
    EXPECT_NEAR(g.Ship->X, 66 - 4.8f, 1e-4);  // past the bound for one frame
    world.Frame(16);
    EXPECT_FLOAT_EQ(g.Ship->X, 64);
    KeyDown[VK_RIGHT] = 1;  // both held: the moves cancel (left snaps at the bound)
    world.Frame(16);
    EXPECT_NEAR(g.Ship->X, 64 + 4.8f, 1e-4);
    KeyDown[VK_LEFT] = 0;
    // On the right the bound is 960. From 959 the move reaches 963.8, and the next frame sets X to
    // 960.
    g.Ship->X = 959;
    world.Frame(16);
    EXPECT_NEAR(g.Ship->X, 963.8f, 1e-3);
    world.Frame(16);
    EXPECT_FLOAT_EQ(g.Ship->X, 960);
    KeyDown[VK_RIGHT] = 0;
}

// Values 0, 2 and 3 count as kinds worth 100, 60 and 150; the others are plain points. BonusScore
// collects the gains and, once it passes 15000, gives one life and restarts at 0. For example
// 14950 + 100 = 15050 drops the 50, 14999 + 60 does the same, and 65535 alone still gives one
// life.
TEST(GameScore, ExtraLifeEvery15000AndTheHighScoreFollows) {
    GameWorld world;
    TGame& g = world.G();
    g.NewGame();
    g.HighScore = 1000;
    struct Step {
        uint16_t value;
        uint32_t score, bonus;
        int lives;
    } steps[] = {
        {3, 150, 150, 2},             // a kind: its charger value
        {14800, 14950, 14950, 2},     // a plain number of points
        {0, 15050, 0, 3},             // past 15000: one life, the rest dropped
        {14999, 30049, 14999, 3},
        {2, 30109, 0, 4},
        {65535, 95644, 0, 5},         // one life even for a huge gain
    };
    for (const Step& s : steps) {
        g.AddScore(s.value);
        EXPECT_EQ(g.Score, s.score);
        EXPECT_EQ(g.BonusScore, s.bonus);
        EXPECT_EQ(g.Ship->Lives, s.lives);
        // HighScore stays at 1000 until the score passes it, then follows the score.
        EXPECT_EQ(g.HighScore, std::max<uint32_t>(1000, s.score));
    }
    // Lives is a signed byte: it stays at 127 instead of wrapping into a game over.
    g.Ship->Lives = 127;
    g.AddScore(15000);
    EXPECT_EQ(g.Ship->Lives, 127);
}

TEST(GameOver, LastLifeEndsTheGameTheShipStaysAwayAndNoChargersCome) {
    GameWorld world;
    TGame& g = world.G();
    world.StartGame();
    // With no lives left, Die takes Lives to -1 and sets GameOver.
    g.Ship->Lives = 0;
    g.Ship->Die();
    EXPECT_EQ(g.Ship->Lives, -1);
    EXPECT_TRUE(g.GameOver);
    // Over 600 frames of 16 ms (9.6 s) the ship neither respawns nor flies in, and AttackTime
    // never moves.
    const uint32_t attackTime = g.AttackTime;
    for (int i = 0; i < 600; ++i) world.Frame(16);
    EXPECT_FALSE(g.Ship->IsActive());
    EXPECT_FLOAT_EQ(g.Ship->Y, 832);
    EXPECT_EQ(g.AttackTime, attackTime);
    // A game over stays on the play screen until Escape, which goes straight to the menu and
    // resets the score.
    EXPECT_EQ(g.State, gsPlaying);
    world.ReleaseKey(VK_ESCAPE);
    world.Frame(16);
    EXPECT_EQ(g.State, gsMenu);
    EXPECT_EQ(g.Score, 0u);
}

}  // namespace
}  // namespace wendry
