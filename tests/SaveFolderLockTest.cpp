// The save-folder lock within one program (two locks of one folder exclude each other as two
// copies of the game do): which scopes exclude which, giving the lock up, the bounded wait,
// and a folder where no lock file can be made.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/base/FileSystem.h"
#include "platform/base/SaveFolderLock.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

using Scope = SaveFolderLock::Scope;
using test::TempDir;

TEST(SaveFolderLock, AScopeHeldByOneCopyIsRefusedToAnotherAtOnceAndTheOtherScopeIsFree) {
    struct Case {
        Scope first, second;
        bool secondGetsIt;
    } cases[] = {
        {Scope::Run, Scope::Run, false},
        {Scope::Save, Scope::Save, false},
        {Scope::Run, Scope::Save, true},  // the recording copy saves its high score
        {Scope::Save, Scope::Run, true},  // a save does not stop another copy from recording
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.first) << " then " << int(c.second));
        TempDir dir;
        const auto folder = PathFromUtf8(dir.Path());
        SaveFolderLock first(c.first), second(c.second);
        ASSERT_TRUE(first.TryAcquire(folder)) << first.Failure();
        EXPECT_TRUE(first.Held());
        EXPECT_TRUE(first.TryAcquire(folder)) << "taking a held lock again keeps it";
        EXPECT_EQ(second.TryAcquire(folder), c.secondGetsIt);
        EXPECT_EQ(second.Held(), c.secondGetsIt);
        EXPECT_EQ(second.Failure(), "") << "another holder is no failure";
        first.Release();
        EXPECT_FALSE(first.Held());
        EXPECT_TRUE(second.TryAcquire(folder)) << "free once the first gives it up";
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / SaveFolderLock::FileName));
    }
}

TEST(SaveFolderLock, DestroyingTheLockGivesItUp) {
    TempDir dir;
    const auto folder = PathFromUtf8(dir.Path());
    {
        SaveFolderLock run;
        ASSERT_TRUE(run.TryAcquire(folder));
    }
    SaveFolderLock again;
    EXPECT_TRUE(again.TryAcquire(folder));
}

TEST(SaveFolderLock, TheBoundedWaitGivesUpOnAHeldLockAndGetsAFreedOne) {
    TempDir dir;
    const auto folder = PathFromUtf8(dir.Path());
    SaveFolderLock holder(Scope::Save);
    ASSERT_TRUE(holder.TryAcquire(folder));
    SaveFolderLock waiter(Scope::Save);
    EXPECT_FALSE(waiter.Acquire(folder, 30));
    EXPECT_EQ(waiter.Failure(), "");
    // Freed while the other waits: the wait ends with the lock (the bound is far beyond the
    // moment it is freed; the result, not the time, is checked).
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        holder.Release();
    });
    EXPECT_TRUE(waiter.Acquire(folder, 60000));
    release.join();
}

TEST(SaveFolderLock, AFolderWithoutRoomForTheLockFileIsAFailureNamingIt) {
    TempDir dir;
    const auto folder = PathFromUtf8(dir.Path()) / "missing";
    SaveFolderLock lock;
    EXPECT_FALSE(lock.TryAcquire(folder));
    EXPECT_FALSE(lock.Held());
    EXPECT_NE(lock.Failure().find(Utf8Path(folder / SaveFolderLock::FileName)), std::string::npos) << lock.Failure();
    // A wait does not wait for what cannot come.
    EXPECT_FALSE(lock.Acquire(folder, 60000));
}

}  // namespace
}  // namespace wendry
