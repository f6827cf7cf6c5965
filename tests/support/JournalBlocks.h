#pragma once
// Recordings made by hand for the tests: a block as the writer frames it (the payload's length
// and CRC-32, little-endian, then the payload), so a test can build any file, damaged or not,
// around records of its own.
#include <cstdint>
#include <vector>

#include "platform/window/JournalFormat.h"

namespace wendry::test {

inline void AppendJournalBlock(std::vector<uint8_t>& file, const std::vector<uint8_t>& payload) {
    const uint32_t length = static_cast<uint32_t>(payload.size());
    const uint32_t crc = journal::Crc32(payload.data(), payload.size());
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(length >> (8 * i)));
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    file.insert(file.end(), payload.begin(), payload.end());
}

}  // namespace wendry::test
