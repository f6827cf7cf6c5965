// The journal file: what the writer streams out reads back exactly (across many blocks, with
// extreme counter jumps and message fields, attached late or not at all); every way a file can
// be wrong is refused with an error naming the file, before it is opened when it is no regular
// file; a file cut short plays its whole blocks, also when zeroes follow (a power cut), and a
// killed writer loses at most a second; a frame holds no more messages than a frame can take;
// reading takes at most four times the file's size in memory; a failing disk never stops the
// writer's caller; and recording allocates nothing once the file is open.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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
#include "tests/support/CountingNew.h"
#include "tests/support/JournalBlocks.h"
#include "tests/support/SystemTraits.h"
#include "tests/support/TempDir.h"


namespace wendry {
namespace {

constexpr uint16_t Logic = 7;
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
// frame at a nanosecond counter with some jitter, values at the start, a checkpoint every 60
// frames.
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
        if ((i + 1) % 60 == 0) run.AddCheckpoint(uint64_t(i + 1), 0x9E3779B97F4A7C15ull * uint64_t(i));
    }
    return run;
}

// Feeds a journal to a recorder in its order (checkpoints at their frames).
void Replay(const InputJournal& run, InputRecorder& to) {
    to.AddFrequency(run.frequency);
    for (const auto& v : run.values) to.AddValue(v.id, v.value);
    auto checkpoint = run.checkpoints.begin();
    uint64_t frames = 0;
    for (InputJournal::Cursor cursor(run); !cursor.AtEnd(); cursor.Advance()) {
        const InputJournal::Entry& e = cursor.Peek();
        if (e.isCounter) {
            to.AddCounter(e.counter);
            ++frames;
            for (; checkpoint != run.checkpoints.end() && checkpoint->frame <= frames; ++checkpoint)
                to.AddCheckpoint(checkpoint->frame, checkpoint->digest);
        } else {
            to.AddMessage(e.message);
        }
    }
    for (; checkpoint != run.checkpoints.end(); ++checkpoint) to.AddCheckpoint(checkpoint->frame, checkpoint->digest);
}

// b holds the first entries of a, and the checkpoints, values and frequency agree as far as b goes.
void ExpectPrefix(const InputJournal& a, const InputJournal& b, bool whole) {
    EXPECT_EQ(a.frequency, b.frequency);
    ASSERT_EQ(a.values.size(), b.values.size());
    for (size_t i = 0; i < a.values.size(); ++i) {
        EXPECT_EQ(a.values[i].id, b.values[i].id);
        EXPECT_EQ(a.values[i].value, b.values[i].value);
    }
    const auto x = a.Entries(), y = b.Entries();
    ASSERT_EQ(x.size(), a.EntryCount());
    ASSERT_EQ(y.size(), b.EntryCount());
    if (whole) ASSERT_EQ(x.size(), y.size());
    ASSERT_LE(y.size(), x.size());
    for (size_t i = 0; i < y.size(); ++i) {
        ASSERT_EQ(x[i].isCounter, y[i].isCounter) << "entry " << i;
        if (x[i].isCounter) {
            ASSERT_EQ(x[i].counter, y[i].counter) << "entry " << i;
        } else {
            ASSERT_EQ(x[i].message.message, y[i].message.message) << "entry " << i;
            ASSERT_EQ(x[i].message.wParam, y[i].message.wParam) << "entry " << i;
            ASSERT_EQ(x[i].message.lParam, y[i].message.lParam) << "entry " << i;
        }
    }
    const auto ca = a.checkpoints.Decoded(), cb = b.checkpoints.Decoded();
    ASSERT_EQ(ca.size(), a.checkpoints.size());
    ASSERT_EQ(cb.size(), b.checkpoints.size());
    if (whole) {
        ASSERT_EQ(ca.size(), cb.size());
    }
    ASSERT_LE(cb.size(), ca.size());
    for (size_t i = 0; i < cb.size(); ++i) {
        EXPECT_EQ(ca[i].frame, cb[i].frame);
        EXPECT_EQ(ca[i].digest, cb[i].digest);
    }
}

void ExpectSame(const InputJournal& a, const InputJournal& b) { ExpectPrefix(a, b, true); }

// A file made by hand: the header, then one block around payload, with a correct checksum.
std::vector<uint8_t> HandMade(const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> file(journal::Magic, journal::Magic + 4);
    file.insert(file.end(), {uint8_t(journal::FormatVersion), 0, uint8_t(Logic), 0, static_cast<uint8_t>(std::strlen(Build))});
    file.insert(file.end(), Build, Build + std::strlen(Build));
    test::AppendJournalBlock(file, payload);
    return file;
}

class JournalFile : public ::testing::Test {
protected:
    std::string Write(const InputJournal& run, const std::string& name = "run.wdj") {
        const std::string path = dir_.File(name);
        JournalWriter writer;
        EXPECT_TRUE(writer.Open(path, Logic, Build));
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
    extremes.AddCheckpoint(std::numeric_limits<uint64_t>::max(), std::numeric_limits<uint64_t>::max());
    const Case cases[] = {
        {"a frame only", SampleRun(1)},
        {"half an hour: many blocks", SampleRun(60 * 60 * 30)},
        {"extreme values", extremes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.run);
        const InputJournal read = JournalReader::Read(path, Logic);
        ExpectSame(read, c.run);
        EXPECT_EQ(read.buildId, Build);
        EXPECT_EQ(read.cutShort, "");
    }
}

// The game creates its file only after the first frame; what came before waits in memory and
// reaches the file with everything after it. A recording never attached leaves no file.
TEST_F(JournalFile, AFileAttachedLateHoldsTheWholeRun) {
    const InputJournal run = SampleRun(600);
    const std::string path = dir_.File("late.wdj");
    {
        JournalWriter writer;
        writer.Begin(Logic, Build);
        Replay(SampleRun(3), writer);
        writer.Finish();
        EXPECT_FALSE(writer.Failed());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_.Path())) << "a recording never attached wrote a file";

    JournalWriter writer;
    writer.Begin(Logic, Build);
    writer.AddFrequency(run.frequency);
    for (const auto& v : run.values) writer.AddValue(v.id, v.value);
    const auto entries = run.Entries();
    size_t i = 0;
    for (; i < 5; ++i) entries[i].isCounter ? writer.AddCounter(entries[i].counter) : writer.AddMessage(entries[i].message);
    ASSERT_TRUE(writer.Attach(path));
    for (; i < entries.size(); ++i) entries[i].isCounter ? writer.AddCounter(entries[i].counter) : writer.AddMessage(entries[i].message);
    for (const auto& c : run.checkpoints) writer.AddCheckpoint(c.frame, c.digest);
    writer.Finish();
    ExpectSame(JournalReader::Read(path, Logic), run);
}

// A program killed mid-game: what is on disk at that moment (the writer still open) plays up to
// within a second of the last reading it recorded, and says it was cut short.
TEST_F(JournalFile, AKilledWriterLeavesAtMostTheLastSecondOut) {
    const InputJournal run = SampleRun(60 * 60 * 3);  // three minutes: a full block every 25 s or so
    const auto entries = run.Entries();
    const std::string path = dir_.File("killed.wdj");
    JournalWriter writer;
    ASSERT_TRUE(writer.Open(path, Logic, Build));
    writer.AddFrequency(run.frequency);
    for (const auto& v : run.values) writer.AddValue(v.id, v.value);
    int64_t lastRecorded = 0;
    size_t copies = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i].isCounter) {
            writer.AddMessage(entries[i].message);
            continue;
        }
        writer.AddCounter(entries[i].counter);
        lastRecorded = entries[i].counter;
        if (i % 397 != 0) continue;
        // The kill: the file as it stands now.
        const std::string copy = dir_.File("copy.wdj");
        Put(copy, Bytes(path));
        const InputJournal read = JournalReader::Read(copy, Logic);
        ++copies;
        EXPECT_NE(read.cutShort.find("cut short"), std::string::npos) << read.cutShort;
        int64_t lastRead = 0;
        for (const auto& e : read.Entries())
            if (e.isCounter) lastRead = e.counter;
        EXPECT_LE(lastRecorded - lastRead, run.frequency) << "more than a second lost at entry " << i;
        ExpectPrefix(run, read, false);
    }
    EXPECT_GT(copies, 20u);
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
        {"the first format version", [](auto& b) { b[4] = 1; }, "replay format 1"},
        {"other game logic", [](auto& b) { b[6] = 8; }, "recorded with game logic 8 (by test build 1); this game plays logic 7"},
        {"header cut in the build id", [&](auto& b) { b.resize(firstBlock - 3); }, "truncated"},
        {"header only", [&](auto& b) { b.resize(firstBlock); }, "holds no recorded frame"},
        {"a payload byte flipped", [&](auto& b) { b[firstBlock + 40] ^= 0x10; }, "checksum"},
        {"a checksum byte flipped", [&](auto& b) { b[firstBlock + 5] ^= 0x01; }, "checksum"},
        {"block length zero", [&](auto& b) { std::memset(&b[firstBlock], 0, 4); }, "impossible block length"},
        {"block length huge", [&](auto& b) { b[firstBlock + 3] = 0x7F; }, "impossible block length"},
        {"a block of zeroes with blocks after it", [&](auto& b) {
             const size_t length = b[firstBlock] | b[firstBlock + 1] << 8;
             std::memset(&b[firstBlock], 0, journal::BlockHeaderSize + length);
         }, "impossible block length"},
        {"a payload zeroed from a byte on, with blocks after it", [&](auto& b) {
             const size_t length = b[firstBlock] | b[firstBlock + 1] << 8;
             std::memset(&b[firstBlock + journal::BlockHeaderSize + 20], 0, length - 20);
         }, "checksum"},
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
            JournalReader::Read(path, Logic);
            ADD_FAILURE() << "accepted";
        } catch (const FileError& error) {
            EXPECT_EQ(error.Path(), path);
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
    // A missing file is a file error too, and so is a folder.
    EXPECT_THROW(JournalReader::Read(dir_.File("missing.wdj"), Logic), FileError);
    EXPECT_THROW(JournalReader::Read(dir_.Path(), Logic), FileError);

    // Another build of the same game logic plays, and is named for bug reports.
    std::vector<uint8_t> other = bytes;
    other[journal::HeaderFixedSize] = 'b';
    Put(dir_.File("other.wdj"), other);
    EXPECT_EQ(JournalReader::Read(dir_.File("other.wdj"), Logic).buildId, "best build 1");
}

// Opening a named pipe waits for a writer that never comes: it is refused before it is opened.
TEST_F(JournalFile, ANamedPipeIsRefusedWithoutWaiting) {
    if (!test::CanMakeNamedPipes()) GTEST_SKIP() << "no named pipes on this system";
    const std::string pipe = dir_.File("pipe.wdj");
    ASSERT_TRUE(test::MakeNamedPipe(pipe));
    try {
        JournalReader::Read(pipe, Logic);
        ADD_FAILURE() << "accepted";
    } catch (const FileError& error) {
        EXPECT_EQ(error.Path(), pipe);
        EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos) << error.what();
    }
}

// A name that cannot be followed is not a missing file: a loop of links (loop.wdj -> itself) is
// named for what it is, in the system's words, as a name that does not exist is.
TEST_F(JournalFile, ALoopOfLinksIsNamedForWhatItIs) {
    if (!test::HasPosixLinksAndModes()) GTEST_SKIP() << "symbolic links are a POSIX feature";
    const std::string loop = dir_.File("loop.wdj");
    std::filesystem::create_symlink("loop.wdj", loop);
    struct Case {
        std::string path;
        std::string says;
    } cases[] = {
        {loop, test::SystemErrorMessage(ELOOP)},
        {dir_.File("missing.wdj"), "no such file"},
    };
    for (const Case& c : cases) {
        try {
            JournalReader::Read(c.path, Logic);
            ADD_FAILURE() << c.path << " accepted";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()).find(c.path + ": "), 0u) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

// A file cut anywhere: refused with its name, or played up to its last whole block with a line
// that says so; what plays is always the start of the recording.
TEST_F(JournalFile, EveryCutOfAFilePlaysItsWholeBlocksOrIsRefused) {
    const InputJournal run = SampleRun(3000);
    const std::vector<uint8_t> bytes = Bytes(Write(run));
    const size_t firstBlock = journal::HeaderFixedSize + std::strlen(Build);
    const size_t secondBlock = firstBlock + journal::BlockHeaderSize + (bytes[firstBlock] | bytes[firstBlock + 1] << 8);
    size_t played = 0;
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        try {
            const InputJournal read = JournalReader::Parse(cut.data(), cut.size(), "cut.wdj", Logic);
            EXPECT_NE(read.cutShort.find("cut short"), std::string::npos);
            EXPECT_NE(read.cutShort.find("byte "), std::string::npos);
            ExpectPrefix(run, read, false);
            ++played;
        } catch (const FileError& error) {
            EXPECT_EQ(error.Path(), "cut.wdj");
            EXPECT_LT(size, secondBlock) << "a whole first block was not played: " << error.what();
        }
    }
    EXPECT_GT(played, bytes.size() / 2);
}

// A power cut: the file keeps the length it was written to, but what had not reached the disk
// reads back as zeroes, from a page boundary to the end. Cut anywhere and padded with zeroes to
// the next 4 KB, a file plays up to its last whole block as a file cut short does; a first block
// lost is a file with no frame, refused.
TEST_F(JournalFile, AFileCutShortAndFollowedByZeroesPlaysItsWholeBlocks) {
    const InputJournal run = SampleRun(3000);
    const std::vector<uint8_t> bytes = Bytes(Write(run));
    const size_t firstBlock = journal::HeaderFixedSize + std::strlen(Build);
    const size_t secondBlock = firstBlock + journal::BlockHeaderSize + (bytes[firstBlock] | bytes[firstBlock + 1] << 8);
    size_t played = 0, tried = 0;
    // Every seventh cut: each part of a block header and of a record is met across the blocks.
    for (size_t size = firstBlock; size < bytes.size(); size += 7, ++tried) {
        SCOPED_TRACE(std::to_string(size) + " bytes, then zeroes");
        std::vector<uint8_t> lost(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        lost.resize((size / 4096 + 1) * 4096, 0);
        try {
            const InputJournal read = JournalReader::Parse(lost.data(), lost.size(), "lost.wdj", Logic);
            EXPECT_NE(read.cutShort.find("cut short"), std::string::npos);
            ExpectPrefix(run, read, false);
            ++played;
        } catch (const FileError& error) {
            EXPECT_EQ(error.Path(), "lost.wdj");
            EXPECT_LT(size, secondBlock) << "a whole first block was not played: " << error.what();
        }
    }
    EXPECT_GT(played, tried / 2);
}

// Whatever a file holds, reading it takes at most four times its size in memory (the promise of
// JournalReader.h): each case fills 64 full blocks with the shortest records of one kind, the
// worst for that, and the bytes the reader asks for are counted.
TEST_F(JournalFile, MemoryStaysWithinFourTimesTheFileSize) {
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&, uint64_t&)> record;  // appends one record
        size_t (*count)(const InputJournal&);
    };
    const Case cases[] = {
        {"clock readings and messages",
         [](auto& p, uint64_t&) {
             p.insert(p.end(), {journal::TagCounter, 2});
             p.insert(p.end(), {journal::TagMessage, 0, 0, 0});
         },
         [](const InputJournal& j) { return j.EntryCount(); }},
        {"checkpoints only, a frame apart",
         [](auto& p, uint64_t& frame) {
             uint8_t record[1 + 2 * journal::MaxVarint] = {journal::TagCheckpoint};
             uint8_t* out = journal::PutUnsigned(record + 1, ++frame);
             *out++ = 0;  // the shortest digest
             p.insert(p.end(), record, out);
         },
         [](const InputJournal& j) { return j.checkpoints.size(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file;
        uint64_t frame = 0;
        for (int block = 0; block < 64; ++block) {
            // Every block starts with the frequency and a clock reading: a journal needs both.
            std::vector<uint8_t> payload = {journal::TagFrequency, 1, journal::TagCounter, 2};
            while (payload.size() + 2 * journal::MaxRecordSize < journal::MaxBlockPayload) c.record(payload, frame);
            const std::vector<uint8_t> one = HandMade(payload);
            file.insert(file.end(), one.begin() + (block ? journal::HeaderFixedSize + std::strlen(Build) : 0), one.end());
        }
        const uint64_t before = g_allocatedBytes.load();
        const InputJournal read = JournalReader::Parse(file.data(), file.size(), "dense.wdj", Logic);
        const uint64_t allocated = g_allocatedBytes.load() - before;
        EXPECT_GT(c.count(read), file.size() / 6);
        EXPECT_LE(allocated, 4 * file.size()) << "bytes allocated for a file of " << file.size();
    }
}

// A frame of F11 presses (down and up), between two clock readings.
std::vector<uint8_t> ManyMessagesInOneFrame(size_t messages) {
    std::vector<uint8_t> payload = {journal::TagFrequency, 1, journal::TagCounter, 2};
    for (size_t i = 0; i < messages; ++i)  // WM_KEYDOWN and WM_KEYUP (0x100, 0x101) of VK_F11 (0x7A)
        payload.insert(payload.end(), {journal::TagMessage, uint8_t(i % 2 ? 0x81 : 0x80), 0x02, 0x7A, 0});
    payload.insert(payload.end(), {journal::TagCounter, 2});
    return payload;
}

TEST_F(JournalFile, AFrameMayHoldAsManyMessagesAsAFrameCanTake) {
    const std::vector<uint8_t> file = HandMade(ManyMessagesInOneFrame(JournalReader::MaxMessagesPerFrame));
    EXPECT_EQ(JournalReader::Parse(file.data(), file.size(), "busy.wdj", Logic).EntryCount(),
              JournalReader::MaxMessagesPerFrame + 2);
}

TEST_F(JournalFile, RecordsInsideABlockThatDoNotParseAreRefused) {
    // Hand-made blocks with a correct checksum around bad records.
    struct Case {
        const char* name;
        std::vector<uint8_t> payload;
        const char* says;
    };
    // Zigzag of INT64_MIN: the widest step back or forward a counter can take.
    const std::vector<uint8_t> widest = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};
    std::vector<uint8_t> outOfRange = {journal::TagFrequency, 1, journal::TagCounter};
    outOfRange.insert(outOfRange.end(), widest.begin(), widest.end());
    outOfRange.push_back(journal::TagCounter);
    outOfRange.insert(outOfRange.end(), widest.begin(), widest.end());  // INT64_MIN, then 0
    std::vector<uint8_t> manyValues = {journal::TagFrequency, 1, journal::TagCounter, 2};
    for (size_t i = 0; i <= JournalReader::MaxValues; ++i) manyValues.insert(manyValues.end(), {journal::TagValue, 1, 1});
    const Case cases[] = {
        {"unknown tag", {9}, "bad record"},
        {"record cut at the block end", {journal::TagMessage, 0x80}, "bad record"},
        {"varint longer than 64 bits", {journal::TagFrequency, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x02}, "bad record"},
        {"message number beyond 32 bits", {journal::TagMessage, 0x80, 0x80, 0x80, 0x80, 0x10, 0, 0}, "bad record"},
        {"zero frequency", {journal::TagFrequency, 0}, "bad record"},
        {"end counts that do not match", {journal::TagCounter, 2, journal::TagEnd, 0, 0}, "bad record"},
        {"records after the end", {journal::TagEnd, 0, 0, journal::TagCounter, 2}, "after the end mark"},
        {"no frequency", {journal::TagCounter, 2, journal::TagEnd, 1, 0}, "no clock frequency"},
        {"no frame", {journal::TagFrequency, 1, journal::TagEnd, 0, 0}, "holds no recorded frame"},
        {"a clock reading that cannot be measured from the first", outOfRange, "clock reading out of range"},
        {"checkpoints out of order", {journal::TagFrequency, 1, journal::TagCounter, 2, journal::TagCheckpoint, 5, 0,
                                      journal::TagCheckpoint, 5, 0}, "checkpoints out of order"},
        {"more values than any program records", manyValues, "too many values"},
        {"more messages in one frame than a frame can take", ManyMessagesInOneFrame(JournalReader::MaxMessagesPerFrame + 1),
         "more messages in one frame"},
        {"the window's creation as a message", {journal::TagFrequency, 1, journal::TagCounter, 2, journal::TagMessage, 0x01, 0, 0},
         "a message the frame loop never records"},
        {"a paint as a message", {journal::TagFrequency, 1, journal::TagCounter, 2, journal::TagMessage, 0x0F, 0, 0},
         "a message the frame loop never records"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = HandMade(c.payload);
        try {
            JournalReader::Parse(file.data(), file.size(), "hand.wdj", Logic);
            ADD_FAILURE() << "accepted";
        } catch (const FileError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

TEST_F(JournalFile, AFailingDiskIsALineOnStderrAndNothingElse) {
    {
        JournalWriter writer;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(writer.Open(dir_.File("no/such/folder/last.wdj"), Logic, Build));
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
    EXPECT_FALSE(writer.Open("/dev/full", Logic, Build));  // opens, but the header's write fails at once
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
    ASSERT_TRUE(writer.Open(dir_.File("alloc.wdj"), Logic, Build));
    const InputJournal run = SampleRun(60 * 60 * 5);  // built before counting
    const uint64_t before = g_allocations.load();
    Replay(run, writer);
    writer.Finish();
    EXPECT_EQ(g_allocations.load() - before, 0u);
}

}  // namespace
}  // namespace wendry
