#pragma once
// Streams a recording of the frame loop into a journal file (format in JournalFormat.h) while
// the program runs. Records are encoded into one fixed block in memory; the block goes to the
// file in a single unbuffered write when it is full or when a second of the recorded clock has
// passed since the last one, so a frame costs a few bytes of encoding and no allocation, and a
// program that dies loses at most its last second.
//
// The file can be attached after recording has begun: records wait in the block until then.
// The game begins recording at start and creates the file only once its first frame is on
// screen, so a start that fails leaves the recordings of earlier runs as they were.
//
// A recording must never cost the game anything: a file that cannot be created or written is
// one line on stderr, after which the writer drops everything quietly. It never throws.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/window/InputRecorder.h"
#include "platform/window/JournalFormat.h"

namespace wendry {

class JournalWriter final : public InputRecorder {
public:
    // Block payload size used for writing (the format allows up to MaxBlockPayload).
    static constexpr size_t BlockPayload = 8192;

    JournalWriter() = default;
    ~JournalWriter() override;  // finishes the file
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // Starts a recording in memory, for the given game logic and build; no file yet.
    void Begin(uint16_t logicVersion, std::string_view buildId);
    // Creates (or replaces) the file, writes the header and what was recorded so far. False,
    // with a line on stderr, when it cannot; the writer then records nothing.
    bool Attach(const std::string& path);
    // Begin and Attach at once.
    bool Open(const std::string& path, uint16_t logicVersion, std::string_view buildId);

    void AddFrequency(int64_t countsPerSecond) override;
    void AddCounter(int64_t value) override;
    void AddMessage(const WindowMessage& message) override;
    void AddValue(uint32_t id, uint64_t value) override;
    void AddCheckpoint(uint64_t frame, uint64_t digest) override;

    // Writes the pending block and the End record, and closes the file. A recording never
    // attached to a file is dropped. Later calls do nothing.
    void Finish();

    // Whether records are still taken (begun, not finished, nothing failed).
    bool Recording() const { return recording_; }
    bool Failed() const { return failed_; }
    uint64_t BytesWritten() const { return bytesWritten_; }
    uint64_t BlocksWritten() const { return blocksWritten_; }
    const std::string& Path() const { return path_; }

private:
    // Room for one more record, writing the block out first when it is full.
    uint8_t* Reserve();
    void Commit(uint8_t* end) { used_ = static_cast<size_t>(end - payload()); }
    void FlushBlock();
    bool WriteAll(const uint8_t* data, size_t size);
    void Fail(const char* what, int error);
    uint8_t* payload() { return block_ + journal::BlockHeaderSize; }

    std::FILE* file_ = nullptr;
    std::string path_;
    bool recording_ = false;
    bool failed_ = false;
    size_t used_ = 0;
    int64_t frequency_ = 0;
    int64_t lastCounter_ = 0;
    int64_t lastFlushCounter_ = 0;
    uint64_t counters_ = 0;
    uint64_t messages_ = 0;
    uint64_t bytesWritten_ = 0;
    uint64_t blocksWritten_ = 0;
    size_t headerSize_ = 0;
    uint8_t header_[journal::HeaderFixedSize + journal::MaxBuildId];
    uint8_t block_[journal::BlockHeaderSize + BlockPayload];
};

}  // namespace wendry
