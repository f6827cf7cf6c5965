// The save-folder lock between processes: another process sees the lock held at once, and the
// system gives it up when the holder dies without releasing it (no stale lock after a crash).
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/FileSystem.h"
#include "platform/base/SaveFolderLock.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

using Scope = SaveFolderLock::Scope;

TEST(SaveFolderLockPosix, AnotherProcessSeesItHeldAndADeadHolderLeavesItFree) {
    for (Scope scope : {Scope::Run, Scope::Save}) {
        SCOPED_TRACE(int(scope));
        test::TempDir dir;
        const auto folder = PathFromUtf8(dir.Path());
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The other copy: takes the lock, says so, and is killed holding it.
            SaveFolderLock lock(scope);
            const char taken = lock.TryAcquire(folder) ? 'y' : 'n';
            if (::write(ready[1], &taken, 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char taken = 0;
        ASSERT_EQ(::read(ready[0], &taken, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(taken, 'y');
        SaveFolderLock mine(scope);
        EXPECT_FALSE(mine.TryAcquire(folder));
        EXPECT_EQ(mine.Failure(), "");
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(mine.TryAcquire(folder)) << mine.Failure();
    }
}

}  // namespace
}  // namespace wendry
