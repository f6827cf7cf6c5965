// The journal file: what the writer streams out reads back exactly (across many blocks, with
// extreme counter jumps and message fields); every way a file can be wrong is refused with an
// error naming the file; a failing disk never stops the writer's caller; and recording
// allocates nothing once the file is open.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <new>
#include <vector>

#include "platform/base/Exception.h"
#include "platform/window/JournalFormat.h"
#include "platform/window/JournalReader.h"
#include "platform/window/JournalWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/CountingNew.h"


namespace wendry {
namespace {

constexpr char Build[] = "test build 1";

std::vector<uint8_t> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Put(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A run of the given number of frames: a message every few frames, counter steps of a 60 Hz
// frame at a nanosecond counter with some jitter, values at the start.
InputJournal SampleRun(int frames) {
    InputJournal run;
    run.AddFrequency(1000000000);
    run.AddValue(1, 0xDEADBEEF);
    run.AddValue(2, 0);
    int64_t counter = 123456789012;
    for (int i = 0; i < frames; ++i) {
        if (i % 7 == 0) run.AddMessage({i % 14 ? 0x0100u : 0x0101u, static_cast<uint64_t>(0x20 + i % 8), 0});
        counter += 16666667 + (i % 5) * 1000 - 2000;
        run.AddCounter(counter);
    }
    return run;
}

void Replay(const InputJournal& run, InputRecorder& to) {
    to.AddFrequency(run.frequency);
    for (const auto& v : run.values) to.AddValue(v.id, v.value);
    for (const auto& e : run.entries) {
        if (e.isCounter)
            to.AddCounter(e.counter);
        else
            to.AddMessage(e.message);
    }
}

void ExpectSame(const InputJournal& a, const InputJournal& b) {
    EXPECT_EQ(a.frequency, b.frequency);
    ASSERT_EQ(a.values.size(), b.values.size());
    for (size_t i = 0; i < a.values.size(); ++i) {
        EXPECT_EQ(a.values[i].id, b.values[i].id);
        EXPECT_EQ(a.values[i].value, b.values[i].value);
    }
    ASSERT_EQ(a.entries.size(), b.entries.size());
    for (size_t i = 0; i < a.entries.size(); ++i) {
        const auto &x = a.entries[i], &y = b.entries[i];
        ASSERT_EQ(x.isCounter, y.isCounter) << "entry " << i;
        if (x.isCounter) {
            ASSERT_EQ(x.counter, y.counter) << "entry " << i;
        } else {
            ASSERT_EQ(x.message.message, y.message.message) << "entry " << i;
            ASSERT_EQ(x.message.wParam, y.message.wParam) << "entry " << i;
            ASSERT_EQ(x.message.lParam, y.message.lParam) << "entry " << i;
        }
    }
}

class JournalFile : public ::testing::Test {
protected:
    std::string Write(const InputJournal& run, const std::string& name = "run.wdj") {
        const std::string path = dir_.File(name);
        JournalWriter writer;
        EXPECT_TRUE(writer.Open(path, Build));
        Replay(run, writer);
        writer.Finish();
        EXPECT_FALSE(writer.Failed());
        EXPECT_EQ(writer.BytesWritten(), Bytes(path).size());
        return path;
    }
    test::TempDir dir_;
};

TEST_F(JournalFile, WhatIsWrittenReadsBackExactly) {
    struct Case {
        const char* name;
        InputJournal run;
    };
    InputJournal extremes;
    extremes.AddFrequency(std::numeric_limits<int64_t>::max());
    extremes.AddValue(std::numeric_limits<uint32_t>::max(), std::numeric_limits<uint64_t>::max());
    for (int64_t c : {int64_t(0), std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), int64_t(-1),
                      int64_t(5), int64_t(5), int64_t(4)})
        extremes.AddCounter(c);  // jumps across the whole range, repeats, steps back
    extremes.AddMessage({std::numeric_limits<uint32_t>::max(), std::numeric_limits<uint64_t>::max(),
                         std::numeric_limits<int64_t>::min()});
    extremes.AddMessage({0x0200, 0, std::numeric_limits<int64_t>::max()});
    InputJournal empty;
    empty.AddFrequency(1);
    const Case cases[] = {
        {"a frame only", SampleRun(1)},
        {"half an hour: many blocks", SampleRun(60 * 60 * 30)},
        {"extreme values", extremes},
        {"no frames at all", empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.run);
        ExpectSame(JournalReader::Read(path, Build), c.run);
    }
}

TEST_F(JournalFile, AMinuteOfPlayStaysSmall) {
    const std::string path = Write(SampleRun(60 * 60));
    EXPECT_LT(Bytes(path).size(), 100u * 1024);
}

// Each case changes a good file; the reader must refuse it with a FileError that names the file
// and says what is wrong.
TEST_F(JournalFile, EveryWrongFileIsRefusedWithItsName) {
    const std::string good = Write(SampleRun(5000));
    const std::vector<uint8_t> bytes = Bytes(good);
    const size_t firstBlock = journal::HeaderFixedSize + std::strlen(Build);
    const size_t lastBlock = [&] {
        size_t at = firstBlock, last = at;
        while (at < bytes.size()) {
            last = at;
            at += journal::BlockHeaderSize + (bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16);
        }
        return last;
    }();
    ASSERT_GT(lastBlock, firstBlock);  // several blocks
    using Change = std::function<void(std::vector<uint8_t>&)>;
    struct Case {
        const char* name;
        Change change;
        const char* says;
    };
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, "not a Tirra Wendry replay"},
        {"text", [](auto& b) { b.assign({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}); }, "not a Tirra Wendry replay"},
        {"other magic", [](auto& b) { b[2] = 'X'; }, "not a Tirra Wendry replay"},
        {"other format version", [](auto& b) { b[4] = 2; }, "replay format 2"},
        {"other build", [](auto& b) { b[journal::HeaderFixedSize] = 'b'; }, "another version of the game (best build 1"},
        {"header cut in the build id", [&](auto& b) { b.resize(firstBlock - 3); }, "truncated"},
        {"a payload byte flipped", [&](auto& b) { b[firstBlock + 40] ^= 0x10; }, "checksum"},
        {"a checksum byte flipped", [&](auto& b) { b[firstBlock + 5] ^= 0x01; }, "checksum"},
        {"block length zero", [&](auto& b) { std::memset(&b[firstBlock], 0, 4); }, "impossible block length"},
        {"block length huge", [&](auto& b) { b[firstBlock + 3] = 0x7F; }, "impossible block length"},
        {"cut in a block header", [&](auto& b) { b.resize(lastBlock + 3); }, "truncated"},
        {"cut in a block", [&](auto& b) { b.resize(b.size() - 2); }, "truncated"},
        {"the last block missing (the writer never finished)", [&](auto& b) { b.resize(lastBlock); }, "without its end mark"},
        {"a block after the end", [&](auto& b) {
             const std::vector<uint8_t> again(b.begin() + lastBlock, b.end());
             b.insert(b.end(), again.begin(), again.end());
         }, "after the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> changed = bytes;
        c.change(changed);
        const std::string path = dir_.File("changed.wdj");
        Put(path, changed);
        try {
            JournalReader::Read(path, Build);
            ADD_FAILURE() << "accepted";
        } catch (const FileError& error) {
            EXPECT_EQ(error.Path(), path);
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
    // A missing file is a file error too.
    EXPECT_THROW(JournalReader::Read(dir_.File("missing.wdj"), Build), FileError);
}

TEST_F(JournalFile, RecordsInsideABlockThatDoNotParseAreRefused) {
    // Hand-made blocks with a correct checksum around bad records.
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
    };
    const Case cases[] = {
        {"unknown tag", {9}},
        {"record cut at the block end", {journal::TagMessage, 0x80}},
        {"varint longer than 64 bits", {journal::TagFrequency, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}},
        {"message number beyond 32 bits", {journal::TagMessage, 0x80, 0x80, 0x80, 0x80, 0x10, 0, 0}},
        {"zero frequency", {journal::TagFrequency, 0}},
        {"end counts that do not match", {journal::TagCounter, 2, journal::TagEnd, 0, 0}},
        {"records after the end", {journal::TagEnd, 0, 0, journal::TagCounter, 2}},
        {"no frequency", {journal::TagEnd, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file(journal::Magic, journal::Magic + 4);
        file.insert(file.end(), {1, 0, static_cast<uint8_t>(std::strlen(Build))});
        file.insert(file.end(), Build, Build + std::strlen(Build));
        const uint32_t length = static_cast<uint32_t>(c.payload.size());
        const uint32_t crc = journal::Crc32(c.payload.data(), c.payload.size());
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
        for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(crc >> (8 * i)));
        file.insert(file.end(), c.payload.begin(), c.payload.end());
        EXPECT_THROW(JournalReader::Parse(file.data(), file.size(), "hand.wdj", Build), FileError);
    }
}

TEST_F(JournalFile, EveryCutOfAFileIsRefusedAndNoneCrashes) {
    const std::vector<uint8_t> bytes = Bytes(Write(SampleRun(300)));
    for (size_t size = 0; size < bytes.size(); ++size) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(JournalReader::Parse(cut.data(), cut.size(), "cut.wdj", Build), FileError) << size << " bytes";
    }
}

TEST_F(JournalFile, AFailingDiskIsALineOnStderrAndNothingElse) {
    {
        JournalWriter writer;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(writer.Open(dir_.File("no/such/folder/last.wdj"), Build));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("no/such/folder/last.wdj"), std::string::npos) << said;
        writer.AddCounter(5);  // quietly dropped
        writer.Finish();
        EXPECT_TRUE(writer.Failed());
    }
    std::FILE* full = std::fopen("/dev/full", "wb");
    if (!full) GTEST_SKIP() << "no /dev/full";
    std::fclose(full);
    JournalWriter writer;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(writer.Open("/dev/full", Build));  // opens, but the header's write fails at once
    Replay(SampleRun(10000), writer);
    writer.Finish();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(writer.Failed());
    EXPECT_FALSE(writer.Recording());
    EXPECT_NE(said.find("/dev/full"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

TEST_F(JournalFile, RecordingAllocatesNothingOnceOpen) {
    JournalWriter writer;
    ASSERT_TRUE(writer.Open(dir_.File("alloc.wdj"), Build));
    const InputJournal run = SampleRun(60 * 60 * 5);  // built before counting
    const uint64_t before = g_allocations.load();
    Replay(run, writer);
    writer.Finish();
    EXPECT_EQ(g_allocations.load() - before, 0u);
}

}  // namespace
}  // namespace wendry
