// The alien convoy: the formation of a level, the charger choice and its timer, a dive and the
// return to the slot, the last three aliens diving from the top, ramming, hits and debris.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "game/Game.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"
#include "tests/support/GameWorld.h"

namespace wendry {
namespace {

using test::GameWorld;

TEST(GameConvoy, FormationOfFortyEightInSixRowsWithAlternatingBob) {
    GameWorld world;
    TGame& g = world.G();
    g.NewGame();
    ASSERT_EQ(g.Enemies.Count(), 48);
    EXPECT_EQ(g.Level, 1);
    std::map<int, int> perKind;
    const int rowKinds[6] = {3, 0, 1, 2, 2, 2};
    const int rowCounts[6] = {4, 6, 8, 10, 10, 10};
    for (int index = 0; index < 48; ++index) {
        const TEnemyObj* e = g.Enemies[index];
        const int row = e->GridPos.Y, column = e->GridPos.X;
        ++perKind[e->Kind];
        EXPECT_EQ(e->Kind, rowKinds[row]);
        EXPECT_EQ(e->State, esReturning);
        EXPECT_FLOAT_EQ(e->HomeY, 64 + 32 * row);
        const int slot = (10 - rowCounts[row]) / 2 + column;
        EXPECT_FLOAT_EQ(e->X, 224 + 64 * slot);
        EXPECT_EQ(ConvoySlot(e->GridPos), slot);
        // +2 on even columns of rows 0 and 2 and on odd columns of rows 1, 3, 4, 5.
        const bool up = (row == 0 || row == 2) ? column % 2 == 0 : column % 2 == 1;
        EXPECT_FLOAT_EQ(e->BobOffset, up ? 2.0f : -2.0f) << row << "," << column;
        EXPECT_FLOAT_EQ(e->Y, up ? -62.0f : -66.0f);
        EXPECT_FLOAT_EQ(e->Angle, 1.5707964f);
        EXPECT_EQ(e->Width, 64);
        EXPECT_LT(e->AnimPos, e->Kind == 3 ? 0.0001f : 3.0f);
    }
    EXPECT_EQ(perKind[3], 4);
    EXPECT_EQ(perKind[0], 6);
    EXPECT_EQ(perKind[1], 8);
    EXPECT_EQ(perKind[2], 30);
}

TEST(GameConvoy, FliesInSwaysWithinBoundsAndBobs) {
    GameWorld world;
    TGame& g = world.G();
    world.StartGame();
    float minX = 1e9f, maxX = -1e9f;
    const TEnemyObj* watched = g.Enemies[10];
    const float home = watched->HomeY;
    for (int frame = 0; frame < 1200; ++frame) {
        world.Frame(16);
        if (watched->State == esConvoy) {
            EXPECT_NEAR(watched->Y, home, 3.0f);
        }
        minX = std::min(minX, g.ConvoyMinX);
        maxX = std::max(maxX, g.ConvoyMaxX);
    }
    // The sway turns at 64 on the left and 960 on the right (plus at most a frame's drift).
    EXPECT_GT(minX, 60.0f);
    EXPECT_LT(maxX, 964.0f);
    EXPECT_LT(minX, 70.0f);
}

TEST(GameConvoy, MeasurementWithNobodyInFormationKeepsLastFramesMaximum) {
    GameWorld world;
    TGame& g = world.G();
    g.NewGame();  // every alien still flying in: none in formation
    g.ConvoyDir = 0;
    g.ConvoyMaxX = 700;
    world.Frame(16);
    EXPECT_FLOAT_EQ(g.ConvoyMinX, 700);  // last frame's maximum
    EXPECT_FLOAT_EQ(g.ConvoyMaxX, 0);
    EXPECT_EQ(g.ConvoyRef.X, 10);
    EXPECT_EQ(g.ConvoyRef.Y, 0);
    EXPECT_EQ(g.ConvoyDir, 0);
    world.Frame(16);
    EXPECT_FLOAT_EQ(g.ConvoyMinX, 0);
    EXPECT_EQ(g.ConvoyDir, 1);  // a minimum of 0 turns the convoy right
}

TEST(GameCharger, TimerFollowsTheLevelAndStopsShrinkingAtLevel34) {
    GameWorld world;
    TGame& g = world.G();
    struct Case {
        int level;
        uint32_t factor;
    } cases[] = {{1, 1165}, {10, 850}, {34, 10}, {35, 10}, {200, 10}, {255, 10}};
    for (const Case& c : cases) {
        g.Level = static_cast<uint8_t>(c.level);
        for (int i = 0; i < 20; ++i) {
            g.ResetAttackTimer();
            EXPECT_EQ(g.AttackTime, ElapsedMs);
            EXPECT_EQ(g.AttackInterval % c.factor, 0u) << c.level;
            EXPECT_GE(g.AttackInterval / c.factor, 4u);
            EXPECT_LE(g.AttackInterval / c.factor, 7u);
        }
    }
    // The level counter holds at 255 instead of wrapping to 0.
    g.Level = 254;
    g.NextLevel();
    EXPECT_EQ(g.Level, 255);
    g.ClearWorld();
    g.NextLevel();
    EXPECT_EQ(g.Level, 255);
}

TEST(GameCharger, PicksOneAlienFromAnEdgeOfTheFormation) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        GameWorld world(seed);
        TGame& g = world.G();
        g.NewGame();
        for (TEnemyObj* e : g.Enemies) e->State = esConvoy;
        world.Frame(1);
        ElapsedMs += 2000;  // the ship is active
        g.ChooseCharger();
        int selected = 0;
        for (const TEnemyObj* e : g.Enemies) {
            if (!e->Selected) continue;
            ++selected;
            // Index 0 (column 0) is always in the first scan, index 47 (column 9) in the last.
            EXPECT_EQ(e->GridPos.X, e->DiveSide == 1 ? 9 : 0) << seed;
            EXPECT_GE(e->ChargeDelay, 1000u);
            EXPECT_LE(e->ChargeDelay, 4000u);
            EXPECT_EQ(e->ChargeDelay % 1000, 0u);
            EXPECT_GE(e->ShotsMax, 1);
            EXPECT_LE(e->ShotsMax, 4);
            EXPECT_GE(e->ShotInterval, 1200u);
            EXPECT_LE(e->ShotInterval, 1700u);
        }
        EXPECT_EQ(selected, 1) << seed;
    }
}

TEST(GameCharger, SecondSelectionCancelsAndNoChargerWhileTheShipWaits) {
    GameWorld world;
    TGame& g = world.G();
    g.NewGame();
    TEnemyObj* e = g.Enemies[0];
    e->SetSelected(true);
    EXPECT_TRUE(e->Selected);
    e->SetSelected(true);
    EXPECT_FALSE(e->Selected);

    // The ship is inactive for 1500 ms after the spawn: an elapsed interval waits for it.
    g.AttackInterval = 0;
    const uint32_t attackTime = g.AttackTime;
    world.Frame(16);
    EXPECT_EQ(g.AttackTime, attackTime);
    // The choice comes in the first frame in which the ship is active.
    ASSERT_TRUE(world.RunUntil([&] { return g.Ship->IsActive(); }, 200));
    EXPECT_EQ(g.AttackTime, ElapsedMs);
}

// Selects the alien at the given list index and runs until its dive has launched.
TEnemyObj* Launch(GameWorld& world, int index, uint8_t side) {
    TGame& g = world.G();
    TEnemyObj* e = g.Enemies[index];
    e->SetSelected(true);
    e->DiveSide = side;
    g.AttackTime = ElapsedMs;
    g.AttackInterval = 1000000;  // no other charger
    EXPECT_TRUE(world.RunUntil([&] { return e->State == esDiving; }, 400));
    return e;
}

TEST(GameDive, LoopsOutDivesShootsLeavesAndReturnsToItsSlot) {
    for (uint8_t side : {0, 1}) {
        GameWorld world(3 + side);
        TGame& g = world.G();
        world.StartGame();
        TEnemyObj* e = Launch(world, side == 0 ? 4 : 13, side);
        const TPoint grid = e->GridPos;
        // After the launch frame's sort, the diver follows every alien in formation.
        EXPECT_EQ(g.Enemies.IndexOf(e), 47);
        const float home = e->HomeY;
        const uint8_t shotsMax = e->ShotsMax;

        int bulletsSeen = 0;
        float minY = e->Y;
        bool reentered = false;
        for (int frame = 0; frame < 2000 && !reentered; ++frame) {
            const int before = g.Bullets.Count();
            world.Frame(16);
            if (g.Bullets.Count() > before) ++bulletsSeen;
            minY = std::min(minY, e->Y);
            if (e->State == esReturning) reentered = true;
        }
        ASSERT_TRUE(reentered);
        EXPECT_EQ(bulletsSeen, shotsMax);
        EXPECT_LT(minY, home - 20);  // the loop goes up first
        // Re-entry above its own slot, measured from the leftmost alien in formation this frame.
        EXPECT_FLOAT_EQ(e->Y, -64.0f);
        EXPECT_FLOAT_EQ(e->X, g.ConvoyMinX - static_cast<float>((ConvoySlot(g.ConvoyRef) - ConvoySlot(grid)) * 64));
        ASSERT_TRUE(world.RunUntil([&] { return e->State == esConvoy; }, 1000));
        EXPECT_FALSE(e->Selected);
        EXPECT_NEAR(e->Y, home, 3.0f);
        // Back in its column: one slot from its neighbours in the row.
        for (const TEnemyObj* other : g.Enemies) {
            if (other == e || other->GridPos.Y != grid.Y || other->State != esConvoy) continue;
            EXPECT_NEAR(other->X - e->X, 64.0f * (other->GridPos.X - grid.X), 2.0f);
        }
    }
}

TEST(GameDive, WithThreeOrFewerTheDiverComesBackFromTheTopStillDiving) {
    GameWorld world(9);
    TGame& g = world.G();
    world.StartGame();
    while (g.Enemies.Count() > 3) {
        TEnemyObj* e = g.Enemies[g.Enemies.Count() - 1];
        g.Enemies.Remove(e);
        delete e;
    }
    TEnemyObj* e = Launch(world, 0, 0);
    ASSERT_TRUE(world.RunUntil([&] { return e->Y < -60.0f && e->Heading < 0 && e->SwingRate == 0.1f; }, 2000, 16));
    EXPECT_EQ(e->State, esDiving);
    EXPECT_FLOAT_EQ(e->Y, -64.0f);
    EXPECT_GE(e->X, 412.0f);
    EXPECT_LE(e->X, 511.0f);
    EXPECT_EQ(e->X, std::floor(e->X));
    EXPECT_EQ(e->ShotsFired, 0);
    EXPECT_LT(e->Swing, 4.0f);
}

TEST(GameDive, RammingKillsTheAlienFirstThenTheShip) {
    GameWorld world(5);
    TGame& g = world.G();
    world.StartGame();
    TEnemyObj* e = Launch(world, 0, 0);
    const int lives = g.Ship->Lives;
    g.Ship->X = e->X;
    g.Ship->Y = e->Y;
    world.Frame(1);
    EXPECT_EQ(g.Enemies.Count(), 47);
    EXPECT_EQ(g.Enemies.IndexOf(e), -1);
    EXPECT_EQ(g.Score, 150u);  // kind 3 in row 0 scores its charger value
    EXPECT_EQ(g.Ship->Lives, lives - 1);
    EXPECT_FLOAT_EQ(g.Ship->X, 512);
    EXPECT_FLOAT_EQ(g.Ship->Y, 832);
    EXPECT_EQ(g.Meats.Count(), 1);
    EXPECT_TRUE(g.Shockwave.Active);
}

TEST(GameHits, ShipBulletKillsOnlyTheFirstAlienInListOrder) {
    GameWorld world;
    TGame& g = world.G();
    world.StartGame();
    TEnemyObj* first = g.Enemies[20];
    TEnemyObj* second = g.Enemies[21];
    second->X = first->X;
    second->Y = first->Y;
    g.Ship->X = first->X;
    g.Ship->Y = first->Y + 40;
    g.AddBullet(g.Ship);
    g.Bullets[0]->Y = first->Y;
    g.Bullets[0]->X = first->X;
    const uint8_t kind = first->Kind;
    world.Frame(1);
    EXPECT_EQ(g.Enemies.IndexOf(second), 20);
    EXPECT_EQ(g.Enemies.Count(), 47);
    EXPECT_EQ(g.Bullets.Count(), 0);
    EXPECT_EQ(g.Score, ChargerPoints[kind]);
    EXPECT_FALSE(g.Lights[0].Active);
}

TEST(GameHits, KillingTheLastAlienBuildsTheNextConvoyBeforeTheBulletGoes) {
    GameWorld world;
    TGame& g = world.G();
    world.StartGame();
    while (g.Enemies.Count() > 1) {
        TEnemyObj* e = g.Enemies[0];
        g.Enemies.Remove(e);
        delete e;
    }
    TEnemyObj* last = g.Enemies[0];
    g.AddBullet(g.Ship);
    g.Bullets[0]->X = last->X;
    g.Bullets[0]->Y = last->Y;
    world.Frame(1);
    EXPECT_EQ(g.Level, 2);
    EXPECT_EQ(g.Enemies.Count(), 48);
    EXPECT_EQ(g.Bullets.Count(), 0);
    EXPECT_EQ(g.Meats.Count(), 1);
}

TEST(GameHits, AlienBulletPassesAProtectedShipAndKillsAnUnprotectedOne) {
    GameWorld world;
    TGame& g = world.G();
    world.StartGame();
    TEnemyObj* shooter = g.Enemies[0];
    g.AddBullet(shooter);
    TBulletObj* bullet = g.Bullets[0];
    EXPECT_TRUE(bullet->FromEnemy);
    EXPECT_EQ(bullet->LightSlot, -1);
    const int lives = g.Ship->Lives;

    g.Ship->SpawnTime = ElapsedMs;  // protected again
    g.Ship->X = bullet->X;
    g.Ship->Y = bullet->Y;
    world.Frame(1);
    EXPECT_EQ(g.Bullets.Count(), 1);
    EXPECT_EQ(g.Ship->Lives, lives);

    g.Ship->SpawnTime = ElapsedMs - 4000;
    g.Ship->X = bullet->X;
    g.Ship->Y = bullet->Y;
    world.Frame(1);
    EXPECT_EQ(g.Bullets.Count(), 0);
    EXPECT_EQ(g.Ship->Lives, lives - 1);
}

TEST(GameDebris, FivePiecesOfTheKindFallAndGoWhenAllAreBelow) {
    GameWorld world(11);
    TGame& g = world.G();
    world.StartGame();
    TEnemyObj* e = g.Enemies[30];
    e->Y = 700;  // near the bottom: pieces thrown up must all come down
    g.AddMeats(e);
    TEnemyMeats* meats = g.Meats[0];
    for (const TMeatPiece& p : meats->Pieces) {
        EXPECT_GE(p.Pattern, 4 * e->Kind);
        EXPECT_LT(p.Pattern, 4 * e->Kind + 4);
        EXPECT_GE(p.VX, -2.0f);
        EXPECT_LE(p.VX, 1.0f);
        EXPECT_GE(p.VY, -3.0f);
        EXPECT_LE(p.VY, -1.0f);
        EXPECT_FLOAT_EQ(p.X, e->X);
    }
    int frames = 0;
    while (g.Meats.Count() == 1 && frames < 2000) {
        // Until it is freed, some piece is still above the line.
        bool allBelow = true;
        for (const TMeatPiece& p : meats->Pieces) allBelow = allBelow && 32 + p.Y > 768;
        EXPECT_FALSE(allBelow && frames > 0);
        world.Frame(16);
        ++frames;
    }
    EXPECT_EQ(g.Meats.Count(), 0);
    EXPECT_GT(frames, 5);
}


// After the last life the ship is gone for good: neither a diver crossing its place nor an
// alien bullet touching it counts, however long ago its protection ran out.
TEST(GameHits, NothingHitsTheShipAfterTheLastLife) {
    for (const bool ram : {true, false}) {
        GameWorld world(5);
        TGame& g = world.G();
        world.StartGame();
        TEnemyObj* diver = Launch(world, 0, 0);
        g.Ship->Lives = 0;
        g.Ship->Die();
        ASSERT_TRUE(g.GameOver);
        ASSERT_TRUE(world.RunUntil([&] { return !g.Ship->IsProtected(); }, 400));
        {
            std::ofstream marker("score.wdr", std::ios::binary | std::ios::trunc);
            marker << "MARK";
        }
        const int aliens = g.Enemies.Count();
        const uint32_t score = g.Score;
        if (ram) {
            // The hidden ship waits below the bottom edge, where divers leave the screen.
            diver->X = g.Ship->X;
            diver->Y = g.Ship->Y;
        } else {
            g.Ship->Y = 700;  // on the screen, where a bullet can reach it
            g.AddBullet(g.Enemies[1]);
            g.Bullets[g.Bullets.Count() - 1]->X = g.Ship->X;
            g.Bullets[g.Bullets.Count() - 1]->Y = g.Ship->Y;
        }
        const int bullets = g.Bullets.Count();
        world.Frame(1);
        SCOPED_TRACE(ram ? "ram" : "bullet");
        EXPECT_EQ(g.Ship->Lives, -1);
        EXPECT_EQ(g.Enemies.Count(), aliens);
        EXPECT_EQ(g.Score, score);
        EXPECT_EQ(g.Bullets.Count(), bullets);
        std::ifstream in("score.wdr", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "MARK");  // not written again
    }
}

// The dive's swing and the debris were tuned in steps per frame at 60 frames a second; at other
// frame rates they cover the same ground in the same time.
TEST(GameFrameRate, DiveSwingAndDebrisKeepTheirSpeedAt30_60And144Fps) {
    struct Result {
        float diverX, diverY, pieceX, pieceY;
    };
    auto run = [](int fps) {
        GameWorld world(7);
        TGame& g = world.G();
        world.StartGame();
        TEnemyObj* diver = Launch(world, 0, 0);
        // Past the half loop: heading straight down, the swing running.
        diver->X = 512;
        diver->Y = 0;
        diver->Heading = static_cast<float>(-3 * 3.14159265358979323846 / 2) - 0.01f;
        diver->SwingPhase = 0;
        diver->SwingRate = 0.5f;
        diver->Swing = 15;
        diver->ShotsMax = 0;
        diver->Angle = 0;
        g.AddMeats(diver);
        TMeatPiece& piece = g.Meats[0]->Pieces[0];
        // Thrown up, stopped by gravity a sixth of a second later, falling for the rest of the
        // second. (Thrown at -3, it would come back to its start within the second: a path whose
        // net travel is the same with or without the scaling, so it could guard nothing.)
        piece = {512, 300, 1.0f, -1.0f, 0, 0};
        g.Meats[0]->Pieces[1] = g.Meats[0]->Pieces[2] = g.Meats[0]->Pieces[3] = g.Meats[0]->Pieces[4] = piece;

        Result first{};
        DeltaTime = 1.0f / static_cast<float>(fps);
        for (int frame = 0; frame < fps; ++frame) {  // one second
            ElapsedMs += 1000 / fps;
            diver->Update();
            g.Meats[0]->Update();
            if (frame == 0) first = {diver->X, diver->Y, piece.X, piece.Y};
        }
        return std::pair<Result, Result>{first, {diver->X, diver->Y, piece.X, piece.Y}};
    };

    // At 60 frames a second one frame moves exactly as the per-frame steps say.
    const auto [first60, second60] = run(60);
    const double swing = std::sin(2.0 * (0.5f / 60.0f)) * (15 - 2.0f / 60.0f);
    EXPECT_FLOAT_EQ(first60.diverX, static_cast<float>(512 + std::cos(-3 * 3.14159265358979323846 / 2 - 0.01f) * 200 / 60 + swing));
    EXPECT_FLOAT_EQ(first60.pieceX, 512 + 1.0f + 0.5f / 60);
    EXPECT_FLOAT_EQ(first60.pieceY, 300 - 1.0f + 6.0f / 60);
    ASSERT_GT(second60.diverX - 512, 150);  // the swing carried it well to the side

    for (const int fps : {30, 144}) {
        SCOPED_TRACE(fps);
        const Result after = run(fps).second;
        EXPECT_NEAR(after.diverX, second60.diverX, 0.03 * (second60.diverX - 512));
        EXPECT_NEAR(after.diverY, second60.diverY, 2.0);
        EXPECT_NEAR(after.pieceX, second60.pieceX, 1.0);
        // 120 pixels down in the second, plus 180 / fps from stepping the speed before the
        // position: 6 at 30 fps, 3 at 60, 1.25 at 144. Steps not scaled by the frame time would
        // land 60 pixels off at 30 fps and 168 at 144.
        EXPECT_NEAR(after.pieceY, second60.pieceY, 3.5);
    }
}

}  // namespace
}  // namespace wendry
