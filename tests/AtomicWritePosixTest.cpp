// WriteFileAtomically where POSIX systems differ: a disk that really refuses the data (a file
// size limit makes write() fail as a full disk does), the folder flushed after the rename so
// the rename itself survives a power cut, two processes writing one file at once, a name that
// is, or links to, something other than a regular file (a device, a pipe, a folder), and the
// temporary files of a process killed in the middle of a save, cleared out at the next start.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"
#include "platform/base/LeftoverTemporaryFiles.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

size_t EntryCount(const std::string& folder) {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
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

// Replacing such a name would turn a device node or a pipe into a plain file (run as root with
// score.wdr linked to /dev/full, the device was gone); writing through it would feed a device.
// The write is refused by name, and the node, the link and the folder stay as they were.
TEST_F(AtomicWritePosix, ANameThatIsOrLinksToNoRegularFileIsLeftAlone) {
    namespace fs = std::filesystem;
    enum Node { Pipe, Device, Folder };
    struct Case {
        const char* name;
        Node node;
        std::vector<const char*> links;  // score.wdr -> links[0] -> ... -> the node; none: score.wdr is the node
    } cases[] = {
        {"a pipe named score.wdr", Pipe, {}},
        {"a link to a pipe", Pipe, {"node"}},
        {"a link to a link to a pipe", Pipe, {"middle", "node"}},
        {"a link to a device", Device, {"node"}},
        {"a link to a folder", Folder, {"node"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("score.wdr");
        const std::string node = c.links.empty() ? path : dir.File("node");
        if (c.node == Pipe) {
            ASSERT_EQ(::mkfifo(node.c_str(), 0600), 0);
        }
        if (c.node == Folder) fs::create_directory(node);
        // The device is /dev/full's own number, made in the test's folder, so that a failure
        // replaces a copy and never the system's node. Only the superuser may make one.
        if (c.node == Device && ::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
            EXPECT_TRUE(errno == EPERM || errno == EACCES) << std::strerror(errno);
            continue;
        }
        std::string from = path;
        for (const char* link : c.links) {
            fs::create_symlink(link, from);
            from = dir.File(link);
        }
        const std::set<std::string> before = Names(dir.Path());
        std::string message;
        try {
            WriteFileAtomically(path, "1234", 4);
        } catch (const FileError& error) {
            message = error.what();
        }
        EXPECT_NE(message.find(path), std::string::npos) << "no error naming the file: " << message;
        EXPECT_NE(message.find("not a regular file"), std::string::npos) << message;
        const fs::file_type expected = c.node == Pipe     ? fs::file_type::fifo
                                       : c.node == Device ? fs::file_type::character
                                                          : fs::file_type::directory;
        EXPECT_EQ(fs::symlink_status(node).type(), expected);
        EXPECT_EQ(fs::is_symlink(path), !c.links.empty());
        EXPECT_EQ(Names(dir.Path()), before);
    }
}

// A process that stops in the middle of saving path, once its temporary file holds the new
// contents: killed there (its temporary file stays behind), or still running (it may finish).
pid_t InterruptedSave(const std::string& path, bool killed) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        SetAtomicWriteFault([&](AtomicWriteStep step) {
            if (step == AtomicWriteStep::Sync) {
                if (::write(ready[1], "s", 1) != 1 || killed) ::raise(SIGKILL);
                for (;;) ::pause();
            }
            return 0;
        });
        try {
            WriteFileAtomically(path, "new", 3);
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool stopped = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (killed && child > 0) ::waitpid(child, nullptr, 0);
    return stopped ? child : -1;
}

// Only the exact names WriteFileAtomically makes count as its temporary files.
TEST(LeftoverTemporaryFiles, TheNamesOfAFilesTemporaryFiles) {
    struct Case {
        const char* entry;
        bool matches;
        unsigned long long processId;
    } cases[] = {
        {"score.wdr.1234-0.tmp", true, 1234},
        {"score.wdr.7-4294967295.tmp", true, 7},
        {"score.wdr.tmp", false, 0},
        {"score.wdr.1234.tmp", false, 0},
        {"score.wdr.1234-.tmp", false, 0},
        {"score.wdr.-0.tmp", false, 0},
        {"score.wdr.12a-0.tmp", false, 0},
        {"score.wdr.1234-0.tmp.bak", false, 0},
        {"score.wdr.1234-0.TMP", false, 0},
        {"score.wdr1234-0.tmp", false, 0},
        {"xscore.wdr.1234-0.tmp", false, 0},
        {"config.ini.1234-0.tmp", false, 0},
        {"score.wdr.99999999999999999999-0.tmp", false, 0},  // no process id has twenty digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        unsigned long long processId = 0;
        EXPECT_EQ(IsTemporaryFileOf(c.entry, "score.wdr", processId), c.matches);
        EXPECT_EQ(c.matches ? processId : 0, c.processId);
    }
}

// Kills and reaps a child process when the test ends, however it ends.
struct ChildGuard {
    pid_t child;
    ~ChildGuard() {
        if (child <= 0) return;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
};

// A save killed after its temporary file was made leaves that file forever unless the next
// start removes it. It removes that one, and nothing else: not the temporary file of a copy
// still saving, not this process's own, not a file of the user's that looks alike, a link or a
// folder of that name, nor anything in another folder.
TEST(LeftoverTemporaryFiles, AKilledSavesFileIsRemovedAndNothingElse) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string path = dir.File("score.wdr");
    WriteText(path, "old");
    const pid_t killed = InterruptedSave(path, true);
    ASSERT_GT(killed, 0);
    const std::set<std::string> killedSaves = Names(dir.Path());
    ChildGuard saving{InterruptedSave(path, false)};
    ASSERT_GT(saving.child, 0);
    std::set<std::string> runningSaves = Names(dir.Path());
    for (const std::string& name : killedSaves) runningSaves.erase(name);
    ASSERT_EQ(killedSaves.size(), 2u);
    ASSERT_EQ(runningSaves.size(), 1u);
    const std::string dead = std::to_string(killed);
    WriteText(dir.File("score.wdr." + dead + "-1000.tmp"), "a second leftover");
    WriteText(dir.File("score.wdr." + std::to_string(::getpid()) + "-5.tmp"), "this process's own");
    WriteText(dir.File("score.wdr.tmp"), "the user's");
    WriteText(dir.File("score.wdr." + dead + "-2.tmp.bak"), "the user's");
    WriteText(dir.File("config.ini." + dead + "-0.tmp"), "another file's");
    fs::create_symlink("score.wdr", dir.File("score.wdr." + dead + "-1001.tmp"));
    fs::create_directory(dir.File("score.wdr." + dead + "-1002.tmp"));
    fs::create_directory(dir.File("sub"));
    WriteText(dir.File("sub/score.wdr." + dead + "-0.tmp"), "another folder's");
    std::set<std::string> expected = Names(dir.Path());
    expected.erase("score.wdr." + dead + "-1000.tmp");
    for (const std::string& name : killedSaves)
        if (name != "score.wdr") expected.erase(name);

    RemoveLeftoverTemporaryFiles(path);
    EXPECT_EQ(Names(dir.Path()), expected);
    EXPECT_TRUE(fs::exists(dir.File("sub/score.wdr." + dead + "-0.tmp")));
    EXPECT_EQ(ReadText(path), "old");

    // Once the copy that was saving is gone, its file is a leftover too.
    ::kill(saving.child, SIGKILL);
    ::waitpid(saving.child, nullptr, 0);
    saving.child = -1;
    RemoveLeftoverTemporaryFiles(path);
    EXPECT_FALSE(fs::exists(dir.File(*runningSaves.begin())));
}

}  // namespace
}  // namespace wendry
