// Encoding the frame loop's input into journal blocks and writing them out.
#include "platform/window/JournalWriter.h"

#include <cerrno>
#include <cstring>

#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SaveStore.h"

namespace wendry {
namespace {

using journal::PutSigned;
using journal::PutUnsigned;

// Little-endian, low byte first: 0x1234 is stored as 0x34, then 0x12.
void PutU16(uint8_t* out, uint16_t value) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

// Destroying the writer runs Finish. An attached recording therefore still ends with its End
// record and a closed file, and an unattached one is dropped.
JournalWriter::~JournalWriter() { Finish(); }

void JournalWriter::Begin(uint16_t logicVersion, std::string_view buildId) {
    // A recording already under way is closed out, or dropped if it had no file, before its state
    // is reset. Otherwise its pending block would be lost or mixed into the new one.
    Finish();
    path_.clear();
    recording_ = true;
    failed_ = false;
    used_ = 0;
    frequency_ = lastCounter_ = lastFlushCounter_ = 0;
    counters_ = messages_ = bytesWritten_ = blocksWritten_ = 0;
    // A longer build id is cut to MaxBuildId bytes, because header_ has room for only that many
    // after the fixed part.
    const size_t idLength = buildId.size() > journal::MaxBuildId ? journal::MaxBuildId : buildId.size();
    std::memcpy(header_, journal::Magic, 4);
    PutU16(header_ + 4, journal::FormatVersion);
    PutU16(header_ + 6, logicVersion);
    header_[8] = static_cast<uint8_t>(idLength);
    std::memcpy(header_ + journal::HeaderFixedSize, buildId.data(), idLength);
    headerSize_ = journal::HeaderFixedSize + idLength;
}

bool JournalWriter::Attach(const std::string& path) {
    // Refused when Begin was never called, or when a file is already attached.
    if (!recording_ || file_) return false;
    path_ = path;
    file_ = OpenNativeFile(NativePath(path), "wb");
    if (!file_) {
        Fail("cannot create", errno);
        return false;
    }
    // Blocks are written whole by us: no second buffer (and no allocation) inside stdio.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    if (!WriteAll(header_, headerSize_)) return false;
    // The one-second flush timer starts when the file comes to exist, not at the first reading.
    lastFlushCounter_ = lastCounter_;
    // FlushBlock writes the records that waited in memory. A failed write clears file_ through
    // Fail, so the return value below reflects it.
    FlushBlock();
    return file_ != nullptr;
}

bool JournalWriter::Open(const std::string& path, uint16_t logicVersion, std::string_view buildId) {
    Begin(logicVersion, buildId);
    return Attach(path);
}

uint8_t* JournalWriter::Reserve() {
    if (!recording_) return nullptr;
    // Every record is given MaxRecordSize bytes of room. The block goes out before a record could
    // run past its end.
    if (BlockPayload - used_ < journal::MaxRecordSize) {
        // Before the file exists the block is all there is; a run that fills it before its
        // first frame is not recorded.
        if (!file_) {
            Fail("too much happened before the first frame", 0);
            return nullptr;
        }
        FlushBlock();
    }
    // FlushBlock can fail and stop the recording, so recording_ is checked again.
    return recording_ ? payload() + used_ : nullptr;
}

void JournalWriter::AddFrequency(int64_t countsPerSecond) {
    uint8_t* out = Reserve();
    if (!out) return;
    frequency_ = countsPerSecond;
    *out++ = journal::TagFrequency;
    Commit(PutUnsigned(out, static_cast<uint64_t>(countsPerSecond)));
}

void JournalWriter::AddCounter(int64_t value) {
    uint8_t* out = Reserve();
    if (!out) return;
    *out++ = journal::TagCounter;
    // Wrapping difference: any two readings give a difference that adds back exactly.
    const int64_t delta = static_cast<int64_t>(static_cast<uint64_t>(value) - static_cast<uint64_t>(lastCounter_));
    lastCounter_ = value;
    ++counters_;
    Commit(PutSigned(out, delta));
    // A second of play is the most a crash may cost. The clock being recorded decides, so no
    // reading of its own is needed.
    const uint64_t sinceFlush = static_cast<uint64_t>(value) - static_cast<uint64_t>(lastFlushCounter_);
    // There is no timed flush before a file exists or before a positive frequency is known. With
    // 10,000,000 counts per second, the block goes out once a reading is at least that far past
    // the last flush.
    if (file_ && frequency_ > 0 && sinceFlush >= static_cast<uint64_t>(frequency_)) {
        FlushBlock();
        lastFlushCounter_ = value;
    }
}

void JournalWriter::AddMessage(const WindowMessage& message) {
    uint8_t* out = Reserve();
    if (!out) return;
    *out++ = journal::TagMessage;
    out = PutUnsigned(out, message.message);
    out = PutUnsigned(out, message.wParam);
    ++messages_;
    Commit(PutSigned(out, message.lParam));
}

void JournalWriter::AddValue(uint32_t id, uint64_t value) {
    uint8_t* out = Reserve();
    if (!out) return;
    *out++ = journal::TagValue;
    out = PutUnsigned(out, id);
    Commit(PutUnsigned(out, value));
}

void JournalWriter::AddCheckpoint(uint64_t frame, uint64_t digest) {
    uint8_t* out = Reserve();
    if (!out) return;
    *out++ = journal::TagCheckpoint;
    out = PutUnsigned(out, frame);
    Commit(PutUnsigned(out, digest));
}

void JournalWriter::Finish() {
    if (!recording_) return;
    // A recording never attached writes nothing and is simply dropped.
    if (!file_) {
        recording_ = false;
        used_ = 0;
        return;
    }
    // The End record carries the counts of clock readings and messages. If Reserve fails because a
    // flush failed, no End is written.
    uint8_t* out = Reserve();
    if (out) {
        *out++ = journal::TagEnd;
        out = PutUnsigned(out, counters_);
        Commit(PutUnsigned(out, messages_));
        FlushBlock();
    }
    recording_ = false;
    // file_ is cleared before Fail so that Fail does not close the same stream a second time.
    if (file_ && std::fclose(file_) != 0) {
        file_ = nullptr;
        Fail("cannot close", errno);
    }
    file_ = nullptr;
}

void JournalWriter::FlushBlock() {
    if (!file_ || used_ == 0) return;
    // The block header is the payload length followed by the CRC-32 of the payload.
    PutU32(block_, static_cast<uint32_t>(used_));
    PutU32(block_ + 4, journal::Crc32(payload(), used_));
    if (WriteAll(block_, journal::BlockHeaderSize + used_)) {
        ++blocksWritten_;
        SaveStoreChanged();
    }
    // The block is emptied even when the write failed; Fail has already stopped the recording.
    used_ = 0;
}

bool JournalWriter::WriteAll(const uint8_t* data, size_t size) {
    if (std::fwrite(data, 1, size, file_) != size) {
        Fail("cannot write", errno);
        return false;
    }
    // The header and the block headers are counted here too.
    bytesWritten_ += size;
    return true;
}

void JournalWriter::Fail(const char* what, int error) {
    // After this, every Add call returns at Reserve, and Recording() is false. A nonzero error
    // adds the system's text for it to the stderr line.
    if (file_) std::fclose(file_);
    file_ = nullptr;
    recording_ = false;
    failed_ = true;
    used_ = 0;
    const char* target = path_.empty() ? "the replay" : path_.c_str();
    if (error)
        std::fprintf(stderr, "Replay not recorded: %s: %s: %s\n", target, what, std::strerror(error));
    else
        std::fprintf(stderr, "Replay not recorded: %s: %s\n", target, what);
}

}  // namespace wendry
