// Decoding and checking journal files.
#include "platform/window/JournalReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"
#include "platform/window/JournalFormat.h"
#include "platform/window/WindowMessage.h"

namespace wendry {
namespace {

uint16_t GetU16(const uint8_t* in) { return static_cast<uint16_t>(in[0] | in[1] << 8); }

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

// What the blocks of a file hold, and where and why they stop when they stop early.
struct Decoded {
    InputJournal journal;
    uint64_t counters = 0;
    uint64_t lastCounter = 0;
    int64_t firstCounter = 0;
    size_t position = 0;
    std::string cutShort;  // why the file stops early, when it does
};

// The header as far as every reader checks it: a journal of this format. Returns where the
// blocks begin.
size_t CheckHeader(const uint8_t* data, size_t size, const std::string& path) {
    if (size < journal::HeaderFixedSize || std::memcmp(data, journal::Magic, 4) != 0)
        throw FileError(path, "not a Tirra Wendry replay");
    const uint16_t version = GetU16(data + 4);
    if (version != journal::FormatVersion)
        throw FileError(path, "replay format " + std::to_string(version) + ", this game reads format " +
                                  std::to_string(journal::FormatVersion) + " only");
    const size_t idLength = data[8];
    if (size < journal::HeaderFixedSize + idLength) throw FileError(path, "truncated in its header");
    return journal::HeaderFixedSize + idLength;
}

// Decodes the blocks from position on; throws a FileError for damage.
void DecodeBlocks(const uint8_t* data, size_t size, size_t position, const std::string& path, Decoded& out) {
    InputJournal& journal = out.journal;
    uint64_t& counters = out.counters;
    uint64_t messages = 0;
    size_t messagesThisFrame = 0;
    bool ended = false;
    // A power cut: the file is as long as what was written, but what never reached the disk
    // reads as zeroes. The zeroes run from somewhere in the first block that did not make it to
    // the end of the file; a block that fails where they begin is where the recording stops.
    size_t zeroesFrom = size;
    while (zeroesFrom > position && data[zeroesFrom - 1] == 0) --zeroesFrom;
    const auto lostToZeroes = [&](size_t blockEnd) { return zeroesFrom < size && zeroesFrom < blockEnd; };
    const auto damaged = [&](size_t at, const char* what) {
        return FileError(path, "damaged: " + std::string(what) + " at byte " + std::to_string(at));
    };
    while (position < size) {
        if (ended) throw damaged(position, "data after the end of the recording");
        if (size - position < journal::BlockHeaderSize) {
            out.cutShort = "inside a block header";
            break;
        }
        const uint32_t length = GetU32(data + position);
        const uint32_t crc = GetU32(data + position + 4);
        if (length == 0 || length > journal::MaxBlockPayload) {
            if (lostToZeroes(position + journal::BlockHeaderSize)) {
                out.cutShort = "where zeroes replace its last blocks";
                break;
            }
            throw damaged(position, "impossible block length");
        }
        const size_t payload = position + journal::BlockHeaderSize;
        if (size - payload < length) {
            out.cutShort = "inside a block";
            break;
        }
        if (journal::Crc32(data + payload, length) != crc) {
            if (lostToZeroes(payload + length)) {
                out.cutShort = "where zeroes replace its last blocks";
                break;
            }
            throw damaged(position, "checksum mismatch in the block");
        }

        journal::Decoder in(data + payload, data + payload + length);
        while (!in.AtEnd()) {
            if (ended) throw damaged(position, "records after the end mark");
            uint8_t tag = 0;
            in.Byte(tag);
            bool ok = true;
            const char* problem = "bad record in the block";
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
                    if (!ok) break;
                    out.lastCounter += static_cast<uint64_t>(delta);
                    const int64_t reading = static_cast<int64_t>(out.lastCounter);
                    // The clock is measured from the first reading; a reading that cannot be
                    // subtracted from it is no clock at all.
                    int64_t span = 0;
                    if (counters == 0) {
                        out.firstCounter = reading;
                    } else if (__builtin_sub_overflow(reading, out.firstCounter, &span)) {
                        ok = false;
                        problem = "a clock reading out of range";
                        break;
                    }
                    journal.AddCounter(reading);
                    ++counters;
                    messagesThisFrame = 0;
                    break;
                }
                case journal::TagMessage: {
                    uint64_t message = 0;
                    WindowMessage m;
                    ok = in.Unsigned(message) && message <= UINT32_MAX && in.Unsigned(m.wParam) && in.Signed(m.lParam);
                    m.message = static_cast<uint32_t>(message);
                    if (ok && ++messagesThisFrame > JournalReader::MaxMessagesPerFrame) {
                        ok = false;
                        problem = "more messages in one frame than a frame can take";
                    }
                    // The frame loop sends these itself, around the recorded input: replayed,
                    // one would create the game a second time, the other run a whole frame
                    // (drawn and paced) with no clock reading, as often as a file holds it.
                    if (ok && (m.message == WM_CREATE || m.message == WM_PAINT)) {
                        ok = false;
                        problem = "a message the frame loop never records";
                    }
                    if (ok) journal.AddMessage(m);
                    ++messages;
                    break;
                }
                case journal::TagValue: {
                    uint64_t id = 0, value = 0;
                    ok = in.Unsigned(id) && id <= UINT32_MAX && in.Unsigned(value);
                    if (ok && journal.values.size() >= JournalReader::MaxValues) {
                        ok = false;
                        problem = "too many values";
                    }
                    if (ok) journal.AddValue(static_cast<uint32_t>(id), value);
                    break;
                }
                case journal::TagCheckpoint: {
                    uint64_t frame = 0, digest = 0;
                    ok = in.Unsigned(frame) && in.Unsigned(digest);
                    if (ok && !journal.checkpoints.empty() && frame <= journal.checkpoints.LastFrame()) {
                        ok = false;
                        problem = "checkpoints out of order";
                    }
                    if (ok) journal.AddCheckpoint(frame, digest);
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
            if (!ok) throw damaged(position, problem);
        }
        position = payload + length;
    }
    if (!ended && out.cutShort.empty()) out.cutShort = "without its end mark";
    out.position = position;
}

}  // namespace

InputJournal JournalReader::Read(const std::string& path, uint16_t logicVersion) {
    // Checked before opening: opening a named pipe or a device waits for a writer that may
    // never come.
    uint64_t size = 0;
    std::string reason;
    const FileKind kind = NativeFileKind(NativePath(path), &size, &reason);
    if (kind == FileKind::Missing) throw FileError(path, "no such file");
    if (kind == FileKind::Unreachable) throw FileError(path, "cannot open: " + reason);
    if (kind != FileKind::Regular) throw FileError(path, "not a regular file, so no Tirra Wendry replay");
    if (size > MaxFileSize) throw FileError(path, "too large to be a Tirra Wendry replay");
    FileStream stream(path);
    if (stream.Size() > MaxFileSize) throw FileError(path, "too large to be a Tirra Wendry replay");
    std::vector<uint8_t> data(static_cast<size_t>(stream.Size()));
    if (!data.empty()) stream.Read(data.data(), data.size());
    return Parse(data.data(), data.size(), path, logicVersion);
}

InputJournal JournalReader::Parse(const uint8_t* data, size_t size, const std::string& path, uint16_t logicVersion) {
    const size_t blocks = CheckHeader(data, size, path);
    const uint16_t recordedLogic = GetU16(data + 6);
    const std::string_view recordedId(reinterpret_cast<const char*>(data + journal::HeaderFixedSize),
                                      blocks - journal::HeaderFixedSize);
    if (recordedLogic != logicVersion)
        throw FileError(path, "recorded with game logic " + std::to_string(recordedLogic) + " (by " +
                                  Printable(recordedId) + "); this game plays logic " + std::to_string(logicVersion) +
                                  " only, so the game would not follow the recording");

    Decoded decoded;
    DecodeBlocks(data, size, blocks, path, decoded);
    InputJournal& journal = decoded.journal;
    journal.buildId = Printable(recordedId);
    if (decoded.counters == 0)
        throw FileError(path, "holds no recorded frame: the game that wrote it stopped before its first one");
    if (journal.frequency <= 0) throw FileError(path, "damaged: no clock frequency");
    if (!decoded.cutShort.empty()) {
        const long double seconds =
            static_cast<long double>(static_cast<int64_t>(decoded.lastCounter) - decoded.firstCounter) / journal.frequency;
        char where[160];
        std::snprintf(where, sizeof where, "cut short %s at byte %zu (the game that wrote it did not finish): it plays its first %.1f s",
                      decoded.cutShort.c_str(), decoded.position, static_cast<double>(seconds));
        journal.cutShort = where;
    }
    return std::move(journal);
}

bool JournalReader::HoldsNoFrame(const std::string& path) {
    uint64_t size = 0;
    if (NativeFileKind(NativePath(path), &size) != FileKind::Regular || size > MaxFileSize) return false;
    try {
        const std::vector<uint8_t> data = ReadWholeFile(path);
        if (data.empty()) return true;
        // A header cut short: the magic as far as it goes, and the build id cut.
        if (std::memcmp(data.data(), journal::Magic, std::min(data.size(), sizeof journal::Magic)) != 0) return false;
        if (data.size() < journal::HeaderFixedSize || data.size() < journal::HeaderFixedSize + data[8]) return true;
        const size_t blocks = CheckHeader(data.data(), data.size(), path);
        Decoded decoded;
        DecodeBlocks(data.data(), data.size(), blocks, path, decoded);
        return decoded.counters == 0;
    } catch (const FileError&) {
        return false;
    }
}

}  // namespace wendry
