// The journal file's checksum and varint coding.
#include "platform/window/JournalFormat.h"

#include <array>

namespace wendry::journal {
namespace {

// Builds the byte-at-a-time lookup table at compile time: entry n is n put through eight one-bit
// shift-and-reduce steps, lowest bit first.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    // The running value is inverted on the way in and again on the way out, so passing an earlier
    // result as crc continues the checksum over more data.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = CrcTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

uint8_t* PutUnsigned(uint8_t* out, uint64_t value) {
    // Seven bits per byte, low bits first, with the high bit set while more bytes follow: 300
    // becomes 0xAC 0x02.
    while (value >= 0x80) {
        *out++ = static_cast<uint8_t>(value | 0x80);
        value >>= 7;
    }
    *out++ = static_cast<uint8_t>(value);
    return out;
}

uint8_t* PutSigned(uint8_t* out, int64_t value) {
    const uint64_t bits = static_cast<uint64_t>(value);
    // Zigzag: -1 gives 1, 1 gives 2, -2 gives 3.
    return PutUnsigned(out, (bits << 1) ^ (value < 0 ? ~uint64_t(0) : 0));
}

bool Decoder::Unsigned(uint64_t& out) {
    out = 0;
    for (size_t i = 0; i < MaxVarint; ++i) {
        uint8_t b = 0;
        if (!Byte(b)) return false;
        // The tenth byte holds only the top bit of 64.
        if (i == MaxVarint - 1 && b > 1) return false;
        out |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) return true;
    }
    // Ten bytes that all have the continuation bit set are too long, so the read fails.
    return false;
}

bool Decoder::Signed(int64_t& out) {
    uint64_t bits = 0;
    if (!Unsigned(bits)) return false;
    // ~(bits & 1) + 1 is all ones when the low bit is set and zero otherwise, so 3 decodes to -2.
    out = static_cast<int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
    return true;
}

}  // namespace wendry::journal
