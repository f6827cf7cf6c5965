// Encoding the frame loop's input into journal blocks and writing them out.
#include "platform/window/JournalWriter.h"

#include <cerrno>
#include <cstring>

#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"

namespace wendry {
namespace {

uint8_t* PutUnsigned(uint8_t* out, uint64_t value) {
    while (value >= 0x80) {
        *out++ = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<uint8_t>(value);
    return out;
}

// Zigzag: small magnitudes of either sign stay short.
uint8_t* PutSigned(uint8_t* out, int64_t value) {
    const uint64_t bits = static_cast<uint64_t>(value);
    return PutUnsigned(out, (bits << 1) ^ (value < 0 ? ~uint64_t(0) : 0));
}

void PutU32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

JournalWriter::~JournalWriter() { Finish(); }

bool JournalWriter::Open(const std::string& path, std::string_view buildId) {
    Finish();
    path_ = path;
    failed_ = false;
    used_ = 0;
    lastCounter_ = 0;
    counters_ = messages_ = bytesWritten_ = 0;
    file_ = OpenNativeFile(NativePath(path), "wb");
    if (!file_) {
        Fail("cannot create", errno);
        return false;
    }
    // Blocks are written whole by us: no second buffer (and no allocation) inside stdio.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    uint8_t header[journal::HeaderFixedSize + 255];
    const size_t idLength = buildId.size() > 255 ? 255 : buildId.size();
    std::memcpy(header, journal::Magic, 4);
    header[4] = static_cast<uint8_t>(journal::FormatVersion);
    header[5] = static_cast<uint8_t>(journal::FormatVersion >> 8);
    header[6] = static_cast<uint8_t>(idLength);
    std::memcpy(header + journal::HeaderFixedSize, buildId.data(), idLength);
    return WriteAll(header, journal::HeaderFixedSize + idLength);
}

uint8_t* JournalWriter::Reserve() {
    if (!file_) return nullptr;
    if (BlockPayload - used_ < journal::MaxRecordSize) FlushBlock();
    return file_ ? payload() + used_ : nullptr;
}

void JournalWriter::AddFrequency(int64_t countsPerSecond) {
    uint8_t* out = Reserve();
    if (!out) return;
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

void JournalWriter::Finish() {
    if (!file_) return;
    uint8_t* out = Reserve();
    if (out) {
        *out++ = journal::TagEnd;
        out = PutUnsigned(out, counters_);
        Commit(PutUnsigned(out, messages_));
        FlushBlock();
    }
    if (file_ && std::fclose(file_) != 0) {
        file_ = nullptr;
        Fail("cannot close", errno);
    }
    file_ = nullptr;
}

void JournalWriter::FlushBlock() {
    if (!file_ || used_ == 0) return;
    PutU32(block_, static_cast<uint32_t>(used_));
    PutU32(block_ + 4, journal::Crc32(payload(), used_));
    WriteAll(block_, journal::BlockHeaderSize + used_);
    used_ = 0;
}

bool JournalWriter::WriteAll(const uint8_t* data, size_t size) {
    if (std::fwrite(data, 1, size, file_) != size) {
        Fail("cannot write", errno);
        return false;
    }
    bytesWritten_ += size;
    return true;
}

void JournalWriter::Fail(const char* what, int error) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    failed_ = true;
    std::fprintf(stderr, "Replay not recorded: %s: %s: %s\n", path_.c_str(), what, std::strerror(error));
}

}  // namespace wendry
