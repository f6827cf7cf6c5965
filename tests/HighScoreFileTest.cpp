// The high-score file "score.wdr": four bytes, unsigned little-endian; created when missing,
// written at game over and at shutdown when beaten, replaced atomically, and a damaged file is
// an error naming it that leaves the file alone. Another copy of the game may save its own
// score meanwhile: each save reads the file again under the folder's save lock and keeps the
// larger score, and never writes without that lock. A replay writes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "game/Game.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SaveFolderLock.h"
#include "platform/window/FrameState.h"
#include "tests/support/GameWorld.h"
#include "tests/support/SystemTraits.h"

namespace wendry {
namespace {

using test::GameWorld;
namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(HighScoreFile, ReadsLittleEndianFromTheFirstFourBytes) {
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t score;
    } cases[] = {
        {{16, 39, 0, 0}, 10000},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu},
        {{1, 0, 0, 0, 9, 9}, 1},  // longer: only the first four count
    };
    for (const Case& c : cases) {
        GameWorld world(1, 1000, false);
        WriteBytes("score.wdr", c.bytes);
        world.CreateGame();
        EXPECT_EQ(world.G().HighScore, c.score);
    }
}

TEST(HighScoreFile, MissingFileIsCreatedWithZero) {
    GameWorld world(1, 1000, false);
    ASSERT_FALSE(fs::exists("score.wdr"));
    world.CreateGame();
    EXPECT_EQ(world.G().HighScore, 0u);
    EXPECT_EQ(ReadBytes("score.wdr"), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(HighScoreFile, ShortFileIsAnErrorNamingItAndIsNeverOverwritten) {
    for (size_t size : {0u, 1u, 3u}) {
        GameWorld world(1, 1000, false);
        const std::vector<uint8_t> bytes(size, 7);
        WriteBytes("score.wdr", bytes);
        try {
            world.CreateGame();
            ADD_FAILURE() << "no error for a file of " << size << " bytes";
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find("score.wdr"), std::string::npos) << error.what();
        }
        EXPECT_EQ(ReadBytes("score.wdr"), bytes);
    }
}

TEST(HighScoreFile, GameOverWritesFourBytesThroughATemporaryFile) {
    GameWorld world;
    TGame& g = world.G();
    world.StartGame();
    g.AddScore(10000);
    g.Ship->Lives = 0;
    g.Ship->Die();
    EXPECT_EQ(ReadBytes("score.wdr"), (std::vector<uint8_t>{16, 39, 0, 0}));
    for (const auto& entry : fs::directory_iterator(world.Directory()))
        EXPECT_FALSE(entry.path().filename().string().find("score.wdr") == 0 &&
                     entry.path().filename() != "score.wdr")
            << entry.path();
}

// A score.wdr linked elsewhere (a synced folder) stays a link, and a private one stays private.
TEST(HighScoreFile, GameOverWritesThroughALinkAndKeepsTheMode) {
    if (!test::HasPosixLinksAndModes()) GTEST_SKIP() << "symbolic links and file modes are POSIX features";
    GameWorld world(1, 1000, false);
    fs::create_directories("saved");
    WriteBytes("saved/score.dat", {0, 0, 0, 0});
    fs::permissions("saved/score.dat", fs::perms(0600));
    fs::create_symlink("saved/score.dat", "score.wdr");
    world.CreateGame();
    TGame& g = world.G();
    world.StartGame();
    g.AddScore(10000);
    g.Ship->Lives = 0;
    g.Ship->Die();
    EXPECT_TRUE(fs::is_symlink("score.wdr"));
    EXPECT_EQ(ReadBytes("saved/score.dat"), (std::vector<uint8_t>{16, 39, 0, 0}));
    EXPECT_EQ(fs::status("saved/score.dat").permissions(), fs::perms(0600));
}

TEST(HighScoreFile, AbandonedGameKeepsItsHighScoreAtShutdownOnlyWhenBeaten) {
    struct Case {
        std::vector<uint8_t> before;
        uint32_t reached;
        std::vector<uint8_t> after;
    } cases[] = {
        {{0, 0, 0, 0}, 10000, {16, 39, 0, 0}},     // beaten: written at shutdown
        {{16, 39, 0, 0}, 100, {16, 39, 0, 0}},     // not beaten: untouched
    };
    for (const Case& c : cases) {
        GameWorld world(1, 1000, false);
        WriteBytes("score.wdr", c.before);
        world.CreateGame();
        TGame& g = world.G();
        world.StartGame();
        g.AddScore(static_cast<uint16_t>(c.reached));
        world.ReleaseKey(VK_ESCAPE);
        world.Frame();
        world.ReleaseKey(VK_ESCAPE);
        world.Frame();
        ASSERT_EQ(g.State, gsMenu);
        EXPECT_EQ(g.Score, 0u);
        EXPECT_EQ(ReadBytes("score.wdr"), c.before);  // not yet: no game over
        world.DestroyGame();
        EXPECT_EQ(ReadBytes("score.wdr"), c.after);
    }
}

TEST(HighScoreFile, FileDamagedWhileRunningIsLeftAloneAtShutdown) {
    GameWorld world;
    world.G().HighScore = 5000;
    WriteBytes("score.wdr", {1, 2});
    testing::internal::CaptureStderr();
    world.DestroyGame();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("score.wdr"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes("score.wdr"), (std::vector<uint8_t>{1, 2}));
}


// Another copy of the game, started at the same time, saved its score while this one played:
// game over and shutdown read the file again and keep the larger score, in the file and on
// screen, instead of writing back the one this copy read at start-up.
TEST(HighScoreFile, AScoreAnotherCopySavedMeanwhileIsReadAgainAndTheLargerKept) {
    enum When { GameOver, Shutdown };
    struct Case {
        When when;
        std::vector<uint8_t> theirs;
        std::vector<uint8_t> kept;
        uint32_t shown;
    } cases[] = {
        {GameOver, {32, 78, 0, 0}, {32, 78, 0, 0}, 20000},  // theirs is higher: kept
        {GameOver, {136, 19, 0, 0}, {16, 39, 0, 0}, 10000},  // mine is higher: written
        {Shutdown, {32, 78, 0, 0}, {32, 78, 0, 0}, 20000},
        {Shutdown, {136, 19, 0, 0}, {16, 39, 0, 0}, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.when == GameOver ? "game over, " : "shutdown, ") << c.shown);
        GameWorld world;  // this copy starts with no file: high score 0
        TGame& g = world.G();
        world.StartGame();
        g.AddScore(10000);
        WriteBytes("score.wdr", c.theirs);  // the other copy's save
        if (c.when == GameOver) {
            g.Ship->Lives = 0;
            g.Ship->Die();
            ASSERT_TRUE(g.GameOver);
        } else {
            g.KeepHighScore();
        }
        EXPECT_EQ(ReadBytes("score.wdr"), c.kept);
        EXPECT_EQ(g.HighScore, c.shown);
    }
}

// The read and the write happen under the folder's save lock, so that two copies at game over
// take turns; a copy holding the folder's run lock (the one that records) is not held up by it.
TEST(HighScoreFile, TheSaveHoldsTheFoldersSaveLockWhileItWrites) {
    GameWorld world;
    TGame& g = world.G();
    const auto folder = PathFromUtf8(world.Directory());
    SaveFolderLock run(SaveFolderLock::Scope::Run);
    ASSERT_TRUE(run.TryAcquire(folder)) << run.Failure();
    int writes = 0;
    bool lockedWhileWriting = true;
    SetAtomicWriteFault([&](AtomicWriteStep step) {
        if (step == AtomicWriteStep::Create) {
            ++writes;
            SaveFolderLock probe(SaveFolderLock::Scope::Save);
            lockedWhileWriting = lockedWhileWriting && !probe.TryAcquire(folder) && probe.Failure().empty();
        }
        return 0;
    });
    world.StartGame();
    g.AddScore(10000);
    g.Ship->Lives = 0;
    g.Ship->Die();
    SetAtomicWriteFault({});
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(lockedWhileWriting);
    EXPECT_EQ(ReadBytes("score.wdr"), (std::vector<uint8_t>{16, 39, 0, 0}));
    SaveFolderLock after(SaveFolderLock::Scope::Save);
    EXPECT_TRUE(after.TryAcquire(folder)) << "given up after the save";
}

// Shortened waits for the save lock, restored afterwards.
class LockWaitScope {
public:
    LockWaitScope(int gameOverMs, int exitMs) : saved_(HighScoreLockWaits) { HighScoreLockWaits = {gameOverMs, exitMs}; }
    ~LockWaitScope() { HighScoreLockWaits = saved_; }

private:
    HighScoreLockWait saved_;
};

// Another copy holds the save lock for the whole wait (its save stuck on a slow disk): nothing
// is written without the lock. At game over the score waits, stderr says so, and the next save
// writes it once the lock is free; at exit the error names the file and says why.
TEST(HighScoreFile, NothingIsSavedWithoutTheLock) {
    enum When { GameOver, Shutdown };
    for (When when : {GameOver, Shutdown}) {
        SCOPED_TRACE(when == GameOver ? "game over" : "shutdown");
        const LockWaitScope waits(50, 200);
        GameWorld world(1, 1000, false);
        WriteBytes("score.wdr", {120, 0, 0, 0});
        world.CreateGame();
        TGame& g = world.G();
        world.StartGame();
        g.AddScore(10000);
        auto other = std::make_unique<SaveFolderLock>(SaveFolderLock::Scope::Save);
        ASSERT_TRUE(other->TryAcquire(PathFromUtf8(world.Directory()))) << other->Failure();
        if (when == GameOver) {
            testing::internal::CaptureStderr();
            g.Ship->Lives = 0;
            g.Ship->Die();
            const std::string err = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(g.GameOver);
            EXPECT_NE(err.find("score.wdr"), std::string::npos) << err;
            EXPECT_NE(err.find("not saved yet"), std::string::npos) << err;
            EXPECT_EQ(ReadBytes("score.wdr"), (std::vector<uint8_t>{120, 0, 0, 0}));
            EXPECT_EQ(g.HighScore, 10000u);
            other.reset();
            g.KeepHighScore();
            EXPECT_EQ(ReadBytes("score.wdr"), (std::vector<uint8_t>{16, 39, 0, 0}));
        } else {
            testing::internal::CaptureStderr();
            try {
                g.KeepHighScore();
                ADD_FAILURE() << "no error";
            } catch (const FileError& error) {
                EXPECT_NE(std::string(error.what()).find("score.wdr"), std::string::npos) << error.what();
                EXPECT_NE(std::string(error.what()).find("not saved"), std::string::npos) << error.what();
                EXPECT_NE(std::string(error.what()).find(SaveFolderLock::FileName), std::string::npos) << error.what();
            }
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find("waiting"), std::string::npos) << err;
            EXPECT_EQ(ReadBytes("score.wdr"), (std::vector<uint8_t>{120, 0, 0, 0}));
        }
    }
}

// The tester's two copies: one saves 720 through a slow flush, holding the lock past the game-
// over wait; this one reached 120 and exits meanwhile. It waits for the lock, reads 720 and
// keeps it, where it used to give up, save 120 without the lock and overwrite the 720.
TEST(HighScoreFile, AtExitTheSaveWaitsForAnotherCopysSlowSave) {
    const LockWaitScope waits(50, 10000);
    GameWorld world(1, 1000, false);
    WriteBytes("score.wdr", {0, 0, 0, 0});
    world.CreateGame();
    TGame& g = world.G();
    g.HighScore = 120;
    SaveFolderLock other(SaveFolderLock::Scope::Save);
    ASSERT_TRUE(other.TryAcquire(PathFromUtf8(world.Directory()))) << other.Failure();
    std::thread slowSave([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const uint8_t bytes[4] = {0xD0, 0x02, 0, 0};  // 720
        WriteFileAtomically("score.wdr", bytes, sizeof bytes);
        other.Release();
    });
    testing::internal::CaptureStderr();
    g.KeepHighScore();
    testing::internal::GetCapturedStderr();
    slowSave.join();
    EXPECT_EQ(ReadBytes("score.wdr"), (std::vector<uint8_t>{0xD0, 0x02, 0, 0}));
    EXPECT_EQ(g.HighScore, 720u);
}

// A replay neither reads nor writes the file, nor takes the folder's lock.
TEST(HighScoreFile, AReplayWritesNothing) {
    FixedHighScore = 4321;
    {
        GameWorld world;
        TGame& g = world.G();
        EXPECT_EQ(g.HighScore, 4321u);
        world.StartGame();
        g.AddScore(10000);
        g.Ship->Lives = 0;
        g.Ship->Die();
        world.DestroyGame();
        EXPECT_FALSE(fs::exists("score.wdr"));
        EXPECT_FALSE(fs::exists(SaveFolderLock::FileName));
    }
    FixedHighScore.reset();
}

}  // namespace
}  // namespace wendry
