// WriteFileAtomically where POSIX systems differ: a disk that really refuses the data (a file
// size limit makes write() fail as a full disk does), the folder flushed after the rename so
// the rename itself survives a power cut, and two processes writing one file at once.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

size_t EntryCount(const std::string& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

class AtomicWritePosix : public testing::Test {
protected:
    void TearDown() override { SetAtomicWriteFault({}); }
};

// RLIMIT_FSIZE makes every write past the limit fail with EFBIG (SIGXFSZ ignored), which is
// what a full disk does to the game: the old file must survive it.
TEST_F(AtomicWritePosix, ADiskThatRefusesTheDataKeepsTheOldFile) {
    TempDir dir;
    const std::string path = dir.File("config.ini");
    const std::string old = "[sounds]\nvolume=0.5\n";
    WriteText(path, old);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string message;
    try {
        const std::string big(3 * 4096, 'x');
        WriteFileAtomically(path, big.data(), big.size());
    } catch (const FileError& error) {
        message = error.what();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_FALSE(message.empty()) << "no error";
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(ReadText(path), old);
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

// The rename is recorded in the folder: the folder is flushed after it. A failure there comes
// after the file was replaced, and is still reported, naming the file.
TEST_F(AtomicWritePosix, TheFolderIsFlushedAfterTheRename) {
    TempDir dir;
    const std::string path = dir.File("score.wdr");
    WriteText(path, "old");
    std::vector<AtomicWriteStep> steps;
    SetAtomicWriteFault([&](AtomicWriteStep step) {
        steps.push_back(step);
        return 0;
    });
    WriteFileAtomically(path, "new", 3);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), AtomicWriteStep::SyncFolder);
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps[steps.size() - 2], AtomicWriteStep::Rename);

    SetAtomicWriteFault([](AtomicWriteStep step) { return step == AtomicWriteStep::SyncFolder ? EIO : 0; });
    try {
        WriteFileAtomically(path, "newer", 5);
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(std::strerror(EIO)), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadText(path), "newer");
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

// Two processes replace one file as fast as they can, as two copies of the game saving at the
// same moment would: every write of both succeeds, the file always holds one whole version,
// and nothing is left beside it.
TEST_F(AtomicWritePosix, TwoProcessesWritingOneFileAtOnceBothSucceed) {
    TempDir dir;
    const std::string path = dir.File("score.wdr");
    WriteText(path, std::string(100, 'a'));
    constexpr int Writes = 200;
    std::vector<pid_t> children;
    for (char fill : {'b', 'c'}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 0;
            const std::string text(fill == 'b' ? 100 : 5000, fill);
            for (int i = 0; i < Writes && status == 0; ++i) {
                try {
                    WriteFileAtomically(path, text.data(), text.size());
                    const std::string back = ReadText(path);
                    if (back.empty() || back != std::string(back.size(), back[0])) status = 2;
                } catch (const std::exception&) {
                    status = 1;
                }
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "a writer failed (1: an error, 2: a mixed or empty file), status " << status;
    }
    const std::string text = ReadText(path);
    EXPECT_TRUE(text == std::string(100, 'b') || text == std::string(5000, 'c')) << text.size();
    EXPECT_EQ(EntryCount(dir.Path()), 1u);
}

}  // namespace
}  // namespace wendry
