#pragma once
// The input journal file (".wdj"): what a recording of the frame loop looks like on disk.
//
//   header   "WDJ" 0x1A, format version (u16 LE), game-logic version (u16 LE), length of the
//            build id (u8, 0..255), build id
//   blocks   payload length (u32 LE, 1..MaxBlockPayload), CRC-32 of the payload (u32 LE),
//            payload: whole records, none split across blocks
//   records  a tag byte, then LEB128 varints (signed fields zigzag-coded):
//            Frequency   counts per second
//            Counter     the reading minus the previous one (the first minus 0)
//            Message     message, wParam, lParam (signed)
//            Value       id, value
//            Checkpoint  frame number, digest of the program's state after that frame
//            End         number of counter readings, number of messages; the last record of
//                        the file, written when the run ends
//
// Counter readings are stored as differences, so a frame costs a tag and four or five bytes at
// a nanosecond counter. The game-logic version decides whether a file can be played: the same
// input gives the same game on every build of the same logic. The build id only says which
// program wrote the file, for bug reports. Checkpoints let a replay notice that it no longer
// follows the recorded game.
//
// The writer puts out a block at least once a second, so a program that dies leaves a file
// whose whole blocks still play; a file without its End record was cut short that way.
#include <cstddef>
#include <cstdint>

namespace wendry::journal {

constexpr uint8_t Magic[4] = {'W', 'D', 'J', 0x1A};
constexpr uint16_t FormatVersion = 2;
constexpr size_t HeaderFixedSize = 9;  // magic, format version, logic version, build id length
constexpr size_t MaxBuildId = 255;
constexpr size_t BlockHeaderSize = 8;
constexpr size_t MaxBlockPayload = 65536;
constexpr size_t MaxVarint = 10;
// The longest record: a message with three full-width varints.
constexpr size_t MaxRecordSize = 1 + 3 * MaxVarint;

enum Tag : uint8_t {
    TagFrequency = 1,
    TagCounter = 2,
    TagMessage = 3,
    TagValue = 4,
    TagEnd = 5,
    TagCheckpoint = 6,
};

// CRC-32 (the zlib polynomial), continuing from crc (0 to start).
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

// Varint writers: out needs room for MaxVarint bytes; they return the end of what they wrote.
uint8_t* PutUnsigned(uint8_t* out, uint64_t value);
uint8_t* PutSigned(uint8_t* out, int64_t value);  // zigzag: small magnitudes of either sign stay short

// Reads records from bytes in memory. Every read is bounded by the end given; a varint that
// runs past it, or past 64 bits, is a failure, never a read outside the bytes.
class Decoder {
public:
    Decoder(const uint8_t* begin, const uint8_t* end) : p_(begin), end_(end) {}
    bool AtEnd() const { return p_ == end_; }
    const uint8_t* Position() const { return p_; }
    bool Byte(uint8_t& out) {
        if (p_ == end_) return false;
        out = *p_++;
        return true;
    }
    bool Unsigned(uint64_t& out);
    bool Signed(int64_t& out);

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

}  // namespace wendry::journal
