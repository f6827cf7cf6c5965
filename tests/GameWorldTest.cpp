// The game world's building blocks: collision, timers, lights, shockwave, the object list's
// safe removal and sort, clearing the world.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/Assets.h"
#include "game/Game.h"
#include "particles/ParticleEngine.h"
#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/window/FrameState.h"
#include "tests/support/GameWorld.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

using test::GameWorld;

class Box : public TGameObj {
public:
    Box(float x, float y, uint16_t w, uint16_t h) : TGameObj(nullptr, x, y) {
        Width = w;
        Height = h;
    }
    void Update() override {}
    void Draw() override {}
};

TEST(GameObjCollides, CircleOfASixthOfWidthPlusHeight) {
    struct Case {
        float dx, dy;
        uint16_t w1, h1, w2, h2;
        bool collides;
    } cases[] = {
        {0, 0, 64, 64, 4, 8, true},
        {23.0f, 0, 64, 64, 4, 8, true},  // radii 21.33 + 2 = 23.33
        {23.5f, 0, 64, 64, 4, 8, false},
        {3, 4, 6, 9, 6, 9, false},       // radii 2.5 + 2.5 sum exactly to the distance 5
        {3, 4, 6, 9, 6, 10, true},       // 2.5 + 2.67 > 5
        {0, 24, 6, 6, 66, 6, false},     // 2 + 12 < 24
    };
    for (const Case& c : cases) {
        Box a(100, 100, c.w1, c.h1);
        Box b(100 + c.dx, 100 + c.dy, c.w2, c.h2);
        EXPECT_EQ(a.Collides(&b), c.collides) << c.dx << "," << c.dy;
        EXPECT_EQ(b.Collides(&a), c.collides);
    }
}

TEST(GameElapsed, UnsignedDifferenceAcrossTheWrap) {
    struct Case {
        uint32_t now, start, ms;
        bool elapsed;
    } cases[] = {
        {1000, 500, 500, true},       {1000, 501, 500, false},
        {5, 0xFFFFFF00u, 261, true},  {5, 0xFFFFFF00u, 262, false},
        {0, 0, 0, true},              {0xFFFFFFFFu, 0, 0xFFFFFFFFu, true},
    };
    const uint32_t saved = ElapsedMs;
    for (const Case& c : cases) {
        ElapsedMs = c.now;
        EXPECT_EQ(TGame::Elapsed(c.start, c.ms), c.elapsed) << c.now << " " << c.start << " " << c.ms;
    }
    ElapsedMs = saved;
}

TEST(GameCreate, StartsOnTheFirstLogoWithAnEmptyWorldAndIdleLights) {
    GameWorld world(1, 777);
    TGame& g = world.G();
    EXPECT_EQ(g.State, gsLogo1);
    EXPECT_EQ(g.StateTime, 777u);
    EXPECT_EQ(g.Level, 0);
    EXPECT_EQ(g.Enemies.Count() + g.Bullets.Count() + g.Meats.Count(), 0);
    for (const TFxPoint& light : g.Lights) {
        EXPECT_FALSE(light.Active);
        EXPECT_FLOAT_EQ(light.Param, 0.2f);
    }
    EXPECT_FALSE(g.Shockwave.Active);
    EXPECT_FLOAT_EQ(g.Ship->X, 512);
    EXPECT_FLOAT_EQ(g.Ship->Y, 832);
    EXPECT_FLOAT_EQ(g.Ship->TargetY, 704);
    EXPECT_EQ(SparkFx, 0);
    EXPECT_EQ(FlashFx, 1);
    EXPECT_EQ(BlueFx, 2);
    g.ClearWorld();  // on empty lists: only the particles are stopped
    EXPECT_EQ(g.Enemies.Count() + g.Bullets.Count() + g.Meats.Count(), 0);
}

TEST(GameCreate, MissingOrShortEffectFileIsAnErrorNamingIt) {
    for (bool shorten : {false, true}) {
        GameWorld world(1, 1000, false);
        const std::string path = world.PathOf("data/particle/flash.pee");
        std::filesystem::remove(path);
        if (shorten) std::ofstream(path, std::ios::binary) << "short";
        try {
            world.CreateGame();
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find("flash.pee"), std::string::npos) << error.what();
        }
    }
}

// The world without a window plays with copies of the real effect files, or stops naming the one
// it cannot copy: never with stand-ins it made up by itself.
TEST(EffectFiles, CopiedWholeOrTheFileThatFailsIsNamed) {
    namespace fs = std::filesystem;
    const test::TempDir dir;
    const std::string from = dir.File("from"), to = dir.File("to/data/particle");
    fs::create_directories(from);
    const char* names[] = {"spark.pee", "flash.pee", "blueq.pee"};
    for (const char* name : names) fs::copy_file(fs::path("data/particle") / name, fs::path(from) / name);
    ProvideEffectFiles(from, to);
    for (const char* name : names)
        EXPECT_EQ(test::ReadText(to + "/" + name), test::ReadText(from + "/" + name)) << name;

    // Each case breaks one thing, gives the folder to copy into, and the path the error names.
    struct Case {
        const char* broken;
        std::function<std::string()> arrange;
        std::string named;
    } cases[] = {
        {"blueq.pee missing", [&] { fs::remove(from + "/blueq.pee"); return to; }, from + "/blueq.pee"},
        {"a file where the target folder goes",
         [&] {
             fs::copy_file("data/particle/blueq.pee", from + "/blueq.pee", fs::copy_options::overwrite_existing);
             test::WriteText(dir.File("file"), "not a folder");
             return dir.File("file/data");
         },
         dir.File("file/data")},
        {"a folder where a target file goes",
         [&] {
             fs::create_directories(dir.File("clash/flash.pee/inside"));
             return dir.File("clash");
         },
         dir.File("clash/flash.pee")},
    };
    for (const Case& c : cases) {
        const std::string target = c.arrange();
        try {
            ProvideEffectFiles(from, target);
            ADD_FAILURE() << c.broken << ": no error";
        } catch (const FileError& error) {
            // The same file, whichever separators the name was built with.
            EXPECT_EQ(PathFromUtf8(error.Path()).lexically_normal(), PathFromUtf8(c.named).lexically_normal())
                << c.broken << ": " << error.what();
        }
    }
}

// Stand-ins are for tests that ask for them: they load, and their emitters give off nothing.
TEST(EffectFiles, StandInsLoadAndGiveOffNothing) {
    GameWorld world(1, 1000, false);
    test::WriteStandInEffectFiles(world.PathOf("data/particle"));
    world.CreateGame();
    TGame& g = world.G();
    for (int32_t effect : {SparkFx, FlashFx, BlueFx}) g.ParticleEngine->StartEffect(effect, false, 100, 100);
    for (int i = 0; i < 30; ++i) g.ParticleEngine->Update(1.0 / 60.0);
    for (const TParticle* record : g.ParticleEngine->Particles) EXPECT_EQ(record->Kind, pkEmitter);
    EXPECT_EQ(g.ParticleEngine->Particles.size(), 3u);
}

TEST(GameLights, TwoLightsForThreeShipBulletsAndReleaseOnFree) {
    GameWorld world;
    TGame& g = world.G();
    g.State = gsPlaying;
    g.Ship->X = 300;
    g.Ship->Y = 700;
    for (int i = 0; i < 3; ++i) g.AddBullet(g.Ship);
    ASSERT_EQ(g.Bullets.Count(), 3);
    EXPECT_EQ(g.Bullets[0]->LightSlot, 0);
    EXPECT_EQ(g.Bullets[1]->LightSlot, 1);
    EXPECT_EQ(g.Bullets[2]->LightSlot, -1);
    EXPECT_FLOAT_EQ(g.Bullets[0]->Y, 668);  // from the ship's nose
    EXPECT_GE(g.Bullets[2]->EffectHandle, 0);

    // A light moves with its bullet, relative to the screen centre.
    world.Frame(16);
    EXPECT_FLOAT_EQ(g.Lights[0].X, g.Bullets[0]->X - 512);
    EXPECT_FLOAT_EQ(g.Lights[0].Y, g.Bullets[0]->Y - 384);

    // Freeing the first releases light 0; the light-less third bullet does not take it.
    TBulletObj* first = g.Bullets[0];
    g.Bullets.Remove(first);
    delete first;
    EXPECT_FALSE(g.Lights[0].Active);
    EXPECT_FLOAT_EQ(g.Lights[0].X, 0);
    EXPECT_FLOAT_EQ(g.Lights[0].Param, 0.2f);
    EXPECT_EQ(g.Bullets[1]->LightSlot, -1);
    EXPECT_EQ(g.AllocLight(), 0);
}

TEST(GameLights, BulletsLeavingTheScreenAreFreedAndReleaseTheirLights) {
    GameWorld world;
    TGame& g = world.G();
    world.StartGame();
    g.Ship->X = 5000;  // out of every alien's way; its bullets fly up the empty right side
    g.AddBullet(g.Ship);
    g.AddBullet(g.Ship);
    ASSERT_TRUE(world.RunUntil([&] { return g.Bullets.Count() == 0; }, 2000));
    EXPECT_FALSE(g.Lights[0].Active);
    EXPECT_FALSE(g.Lights[1].Active);
}

TEST(GameShockwave, RestartsAtTheNewPlaceAndEndsAtTwoTenths) {
    GameWorld world;
    TGame& g = world.G();
    world.StartGame();
    g.StartShockwave(512, 384);
    EXPECT_TRUE(g.Shockwave.Active);
    EXPECT_FLOAT_EQ(g.Shockwave.X, 0.5f);
    EXPECT_FLOAT_EQ(g.Shockwave.Y, 0.5f);
    world.Frame(100);
    EXPECT_NEAR(g.Shockwave.Param, 0.1f, 1e-6);
    g.StartShockwave(1024, 0);
    EXPECT_FLOAT_EQ(g.Shockwave.X, 1.0f);
    EXPECT_FLOAT_EQ(g.Shockwave.Param, 0.0f);
    world.Frame(100);
    EXPECT_TRUE(g.Shockwave.Active);
    world.Frame(100);
    EXPECT_FALSE(g.Shockwave.Active);
}

// --- The object list -----------------------------------------------------------------------

struct Item {
    int Key = 0;
    int Id = 0;
};
struct ByKey {
    int Compare(const Item* a, const Item* b) const { return a->Key < b->Key ? -1 : a->Key > b->Key ? 1 : 0; }
};

TEST(ObjectList, SortOrdersByTheComparerAndKeepsEveryItem) {
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 5, 48, 49, 100}) {
        std::vector<Item> items(static_cast<size_t>(n));
        TObjectList<Item> list;
        for (int i = 0; i < n; ++i) {
            items[static_cast<size_t>(i)] = {static_cast<int>(rng() % 4), i};
            list.Add(&items[static_cast<size_t>(i)]);
        }
        list.Sort(ByKey{});
        ASSERT_EQ(list.Count(), n);
        std::vector<int> ids;
        for (int i = 0; i < n; ++i) {
            ids.push_back(list[i]->Id);
            if (i > 0) {
                EXPECT_LE(list[i - 1]->Key, list[i]->Key);
            }
        }
        std::sort(ids.begin(), ids.end());
        for (int i = 0; i < n; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], i);
    }
}

TEST(ObjectList, HoarePartitionAroundTheMiddleIsNotStable) {
    // Keys 1 1 0 with ids 0 1 2: the middle element (key 1) is the pivot; the scan swaps the
    // first 1 with the 0, giving ids 2 1 0: the two 1s change their order.
    Item items[3] = {{1, 0}, {1, 1}, {0, 2}};
    TObjectList<Item> list;
    for (Item& item : items) list.Add(&item);
    list.Sort(ByKey{});
    EXPECT_EQ(list[0]->Id, 2);
    EXPECT_EQ(list[1]->Id, 1);
    EXPECT_EQ(list[2]->Id, 0);
}

TEST(ObjectList, WalkSurvivesRemovalsAppendsAndSorts) {
    std::vector<Item> items(10);
    TObjectList<Item> list;
    for (int i = 0; i < 6; ++i) {
        items[static_cast<size_t>(i)] = {i % 2, i};
        list.Add(&items[static_cast<size_t>(i)]);
    }
    std::vector<int> visited;
    list.ForEach([&](Item* item) {
        visited.push_back(item->Id);
        if (item->Id == 1) list.Remove(item);            // removes itself
        if (item->Id == 3) list.Remove(&items[0]);       // removes an earlier one
        if (item->Id == 4) list.Add(&(items[6] = {0, 6}));  // appends
    });
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(list.Count(), 5);

    // A sort in the middle of a walk: the walk goes on after the current item, wherever it is.
    visited.clear();
    list.ForEach([&](Item* item) {
        visited.push_back(item->Id);
        if (visited.size() == 1) list.Sort(ByKey{});
        ASSERT_LE(visited.size(), 10u);
    });
    EXPECT_GE(visited.size(), 1u);
    for (int id : visited) EXPECT_TRUE(id == 2 || id == 3 || id == 4 || id == 5 || id == 6) << id;
}

}  // namespace
}  // namespace wendry
