// Decoding and checking journal files.
#include "platform/window/JournalReader.h"

#include <cstring>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/window/JournalFormat.h"

namespace wendry {
namespace {

uint32_t GetU32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

// The build id as it may appear in a message: printable ASCII only.
std::string Printable(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c < 0x20 || c > 0x7E) c = '?';
    return out;
}

// One block's records. Every read is bounded by the block's end.
class BlockParser {
public:
    BlockParser(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}
    bool AtEnd() const { return p_ == end_; }
    bool Byte(uint8_t& out) {
        if (p_ == end_) return false;
        out = *p_++;
        return true;
    }
    bool Unsigned(uint64_t& out) {
        out = 0;
        for (size_t i = 0; i < journal::MaxVarint; ++i) {
            uint8_t b = 0;
            if (!Byte(b)) return false;
            // The tenth byte holds only the top bit of 64.
            if (i == journal::MaxVarint - 1 && b > 1) return false;
            out |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
    bool Signed(int64_t& out) {
        uint64_t bits = 0;
        if (!Unsigned(bits)) return false;
        out = static_cast<int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
        return true;
    }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace

InputJournal JournalReader::Read(const std::string& path, std::string_view buildId) {
    FileStream stream(path);
    if (stream.Size() > MaxFileSize) throw FileError(path, "too large to be a Tirra Wendry replay");
    std::vector<uint8_t> data(static_cast<size_t>(stream.Size()));
    if (!data.empty()) stream.Read(data.data(), data.size());
    return Parse(data.data(), data.size(), path, buildId);
}

InputJournal JournalReader::Parse(const uint8_t* data, size_t size, const std::string& path,
                                  std::string_view buildId) {
    if (size < journal::HeaderFixedSize || std::memcmp(data, journal::Magic, 4) != 0)
        throw FileError(path, "not a Tirra Wendry replay");
    const uint16_t version = static_cast<uint16_t>(data[4] | data[5] << 8);
    if (version != journal::FormatVersion)
        throw FileError(path, "replay format " + std::to_string(version) + ", this game reads format " +
                                  std::to_string(journal::FormatVersion) + " only");
    const size_t idLength = data[6];
    if (size < journal::HeaderFixedSize + idLength) throw FileError(path, "truncated in its header");
    const std::string_view recordedId(reinterpret_cast<const char*>(data + journal::HeaderFixedSize), idLength);
    if (recordedId != buildId)
        throw FileError(path, "recorded by another version of the game (" + Printable(recordedId) + "; this is " +
                                  Printable(buildId) + "): a replay plays back only on the version that recorded it");

    InputJournal journal;
    size_t position = journal::HeaderFixedSize + idLength;
    uint64_t counters = 0, messages = 0;
    uint64_t lastCounter = 0;
    bool ended = false;
    const auto damaged = [&](size_t at, const char* what) {
        return FileError(path, "damaged: " + std::string(what) + " at byte " + std::to_string(at));
    };
    while (position < size) {
        if (ended) throw damaged(position, "data after the end of the recording");
        if (size - position < journal::BlockHeaderSize)
            throw FileError(path, "truncated: the recording stops inside a block header");
        const uint32_t length = GetU32(data + position);
        const uint32_t crc = GetU32(data + position + 4);
        if (length == 0 || length > journal::MaxBlockPayload) throw damaged(position, "impossible block length");
        const size_t payload = position + journal::BlockHeaderSize;
        if (size - payload < length)
            throw FileError(path, "truncated: the recording stops inside a block (after " + std::to_string(counters) +
                                      " clock readings)");
        if (journal::Crc32(data + payload, length) != crc) throw damaged(position, "checksum mismatch in the block");

        BlockParser in(data + payload, data + payload + length);
        while (!in.AtEnd()) {
            if (ended) throw damaged(position, "records after the end mark");
            uint8_t tag = 0;
            in.Byte(tag);
            bool ok = true;
            switch (tag) {
                case journal::TagFrequency: {
                    uint64_t frequency = 0;
                    ok = in.Unsigned(frequency) && frequency > 0 && frequency <= uint64_t(INT64_MAX);
                    journal.frequency = static_cast<int64_t>(frequency);
                    break;
                }
                case journal::TagCounter: {
                    int64_t delta = 0;
                    ok = in.Signed(delta);
                    lastCounter += static_cast<uint64_t>(delta);
                    if (ok) journal.AddCounter(static_cast<int64_t>(lastCounter));
                    ++counters;
                    break;
                }
                case journal::TagMessage: {
                    uint64_t message = 0;
                    WindowMessage m;
                    ok = in.Unsigned(message) && message <= UINT32_MAX && in.Unsigned(m.wParam) && in.Signed(m.lParam);
                    m.message = static_cast<uint32_t>(message);
                    if (ok) journal.AddMessage(m);
                    ++messages;
                    break;
                }
                case journal::TagValue: {
                    uint64_t id = 0, value = 0;
                    ok = in.Unsigned(id) && id <= UINT32_MAX && in.Unsigned(value);
                    if (ok) journal.AddValue(static_cast<uint32_t>(id), value);
                    break;
                }
                case journal::TagEnd: {
                    uint64_t endCounters = 0, endMessages = 0;
                    ok = in.Unsigned(endCounters) && in.Unsigned(endMessages) && endCounters == counters &&
                         endMessages == messages;
                    ended = true;
                    break;
                }
                default:
                    ok = false;
            }
            if (!ok) throw damaged(position, "bad record in the block");
        }
        position = payload + length;
    }
    if (!ended)
        throw FileError(path, "truncated: the recording stops after " + std::to_string(counters) +
                                  " clock readings without its end mark (the game that wrote it did not finish)");
    if (journal.frequency <= 0) throw FileError(path, "damaged: no clock frequency");
    return journal;
}

}  // namespace wendry
