#pragma once
// The input journal file (".wdj"): what a recording of the frame loop looks like on disk.
//
//   header   "WDJ" 0x1A, format version (u16 LE), length of the build id (u8, 1..255), build id
//   blocks   payload length (u32 LE, 1..MaxBlockPayload), CRC-32 of the payload (u32 LE),
//            payload: whole records, none split across blocks
//   records  a tag byte, then LEB128 varints (signed fields zigzag-coded):
//            Frequency  counts per second
//            Counter    the reading minus the previous one (the first minus 0)
//            Message    message, wParam, lParam (signed)
//            Value      id, value
//            End        number of counter readings, number of messages; the last record of the
//                       file, written when the run ends
//
// Counter readings are stored as differences, so a frame costs a tag and four or five bytes at
// a nanosecond counter. The build id names the program that wrote the file: replays reproduce a
// game exactly only on the build that recorded it, so readers refuse any other. A file without
// its End record was cut short (the program died before it finished) and is refused too.
#include <cstddef>
#include <cstdint>

namespace wendry::journal {

constexpr uint8_t Magic[4] = {'W', 'D', 'J', 0x1A};
constexpr uint16_t FormatVersion = 1;
constexpr size_t HeaderFixedSize = 7;  // magic, version, build id length
constexpr size_t BlockHeaderSize = 8;
constexpr size_t MaxBlockPayload = 65536;
constexpr size_t MaxVarint = 10;
// The longest record: a message with three full-width varints.
constexpr size_t MaxRecordSize = 1 + 3 * MaxVarint;

enum Tag : uint8_t { TagFrequency = 1, TagCounter = 2, TagMessage = 3, TagValue = 4, TagEnd = 5 };

// CRC-32 (the zlib polynomial), continuing from crc (0 to start).
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

}  // namespace wendry::journal
