#pragma once
// Reads a journal file (format in JournalFormat.h) back into an InputJournal for a replay.
// Anything but a complete file written by this very build is refused with a FileError that
// names the file and says what is wrong with it: not a journal at all, another format version,
// another build of the program, a damaged block, or a recording cut short.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window/InputJournal.h"

namespace wendry {

class JournalReader {
public:
    // Files beyond this size are refused rather than read: days of play, never a real recording.
    static constexpr size_t MaxFileSize = size_t(64) << 20;

    static InputJournal Read(const std::string& path, std::string_view buildId);
    // The same from bytes in memory; path only names the file in errors.
    static InputJournal Parse(const uint8_t* data, size_t size, const std::string& path, std::string_view buildId);
};

}  // namespace wendry
