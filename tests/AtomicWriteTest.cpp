// WriteFileAtomically on a failing disk and beside another writer: whichever system call fails
// (made to fail through the file-system layer's test hook, as a full or failing disk would),
// the old file stays as it was, nothing is left beside it, and the error names the file and
// the cause; the new file is flushed to the disk before it replaces the old one; and a
// temporary file another writer has beside the target is neither shared nor taken over.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"
#include "tests/support/SystemTraits.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(PathFromUtf8(folder)))
        names.insert(Utf8Path(entry.path().filename()));
    return names;
}

// Every test leaves the hook as it found it: unset.
class AtomicWrite : public testing::Test {
protected:
    void TearDown() override { SetAtomicWriteFault({}); }
};

TEST_F(AtomicWrite, AFailingStepKeepsTheOldFileLeavesNothingBesideItAndSaysWhy) {
    struct Case {
        AtomicWriteStep step;
        int failAt;  // the how-manieth call of that step fails
        const char* says;
    } cases[] = {
        {AtomicWriteStep::Create, 1, "cannot create a temporary file"},
        {AtomicWriteStep::Write, 1, "write failed"},
        {AtomicWriteStep::Sync, 1, "cannot flush to the disk"},
        {AtomicWriteStep::Close, 1, "write failed"},
        {AtomicWriteStep::Rename, 1, "cannot replace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        TempDir dir;
        const std::string path = dir.File("score.wdr");
        WriteText(path, "old");
        int calls = 0;
        SetAtomicWriteFault([&](AtomicWriteStep step) {
            return step == c.step && ++calls == c.failAt ? test::DiskFullError() : 0;
        });
        try {
            WriteFileAtomically(path, "new contents", 12);
            ADD_FAILURE() << "no error";
        } catch (const FileError& error) {
            const std::string message = error.what();
            EXPECT_EQ(error.Path(), path);
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            EXPECT_NE(message.find(test::SystemErrorMessage(test::DiskFullError())), std::string::npos) << message;
        }
        SetAtomicWriteFault({});
        EXPECT_EQ(ReadText(path), "old");
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"score.wdr"});
    }
}

// After a power cut the name must lead to the old contents or to new ones that reached the
// disk: the flush comes after the last write and before the file is closed and moved.
TEST_F(AtomicWrite, TheNewFileIsFlushedToTheDiskBeforeItReplacesTheOld) {
    TempDir dir;
    const std::string path = dir.File("config.ini");
    WriteText(path, "old");
    std::vector<AtomicWriteStep> steps;
    SetAtomicWriteFault([&](AtomicWriteStep step) {
        steps.push_back(step);
        return 0;
    });
    WriteFileAtomically(path, "new", 3);
    EXPECT_EQ(ReadText(path), "new");
    auto at = [&](AtomicWriteStep step) { return std::find(steps.begin(), steps.end(), step) - steps.begin(); };
    const auto count = static_cast<std::ptrdiff_t>(steps.size());
    ASSERT_LT(at(AtomicWriteStep::Sync), count) << "never flushed";
    EXPECT_EQ(at(AtomicWriteStep::Create), 0);
    EXPECT_LT(at(AtomicWriteStep::Write), at(AtomicWriteStep::Sync));
    EXPECT_LT(at(AtomicWriteStep::Sync), at(AtomicWriteStep::Close));
    EXPECT_LT(at(AtomicWriteStep::Close), at(AtomicWriteStep::Rename));
    EXPECT_LT(at(AtomicWriteStep::Rename), count);
}

// A file named as a temporary file beside the target may be another copy's, in the middle of
// its own write: it is left alone, and this write goes through a name of its own.
TEST_F(AtomicWrite, AnotherWritersTemporaryFileIsNeitherSharedNorTaken) {
    TempDir dir;
    const std::string path = dir.File("score.wdr");
    WriteText(path, "old");
    WriteText(path + ".tmp", "another copy's");
    WriteFileAtomically(path, "mine", 4);
    EXPECT_EQ(ReadText(path), "mine");
    EXPECT_EQ(ReadText(path + ".tmp"), "another copy's");
    EXPECT_EQ(Names(dir.Path()), (std::set<std::string>{"score.wdr", "score.wdr.tmp"}));
}

// A second write of the same file that runs while the first is between its last write and its
// rename (another copy of the game saving at the same moment): both succeed, the later rename
// wins, and nothing is left beside the file.
TEST_F(AtomicWrite, TwoWritesOfOneFileAtOnceBothSucceed) {
    TempDir dir;
    const std::string path = dir.File("config.ini");
    WriteText(path, "old");
    bool nested = false;
    SetAtomicWriteFault([&](AtomicWriteStep step) {
        if (step == AtomicWriteStep::Rename && !nested) {
            nested = true;
            WriteFileAtomically(path, "second", 6);
        }
        return 0;
    });
    WriteFileAtomically(path, "first", 5);
    EXPECT_TRUE(nested);
    EXPECT_EQ(ReadText(path), "first");
    EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"config.ini"});
}

// A temporary name already taken (a crashed copy's leftover whose process id came round again)
// is skipped for the next one; a folder where no name can be had is an error naming the file.
TEST_F(AtomicWrite, ATakenTemporaryNameIsSkipped) {
    struct Case {
        int taken;  // how many names in a row are taken
        bool saved;
    } cases[] = {{1, true}, {5, true}, {1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taken);
        TempDir dir;
        const std::string path = dir.File("score.wdr");
        WriteText(path, "old");
        int creates = 0;
        SetAtomicWriteFault([&](AtomicWriteStep step) {
            return step == AtomicWriteStep::Create && ++creates <= c.taken ? test::NameTakenError() : 0;
        });
        if (c.saved) {
            WriteFileAtomically(path, "new", 3);
        } else {
            try {
                WriteFileAtomically(path, "new", 3);
                ADD_FAILURE() << "no error";
            } catch (const FileError& error) {
                EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
                EXPECT_NE(std::string(error.what()).find("temporary"), std::string::npos) << error.what();
            }
        }
        SetAtomicWriteFault({});
        EXPECT_EQ(ReadText(path), c.saved ? "new" : "old");
        EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"score.wdr"});
    }
}

}  // namespace
}  // namespace wendry
