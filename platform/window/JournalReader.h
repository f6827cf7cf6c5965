#pragma once
// Reads a journal file (format in JournalFormat.h) back into an InputJournal for a replay.
// Anything that cannot be played the way it was recorded is refused with a FileError that
// names the file and says what is wrong with it: not a regular file, not a journal at all,
// another format version, another game logic, a damaged block, a clock reading out of range.
//
// A file cut short (the program that wrote it died) is read up to its last whole block;
// InputJournal::cutShort then says so and where. So is a file whose end is zeroes where its last
// blocks should be: a power cut leaves the file as long as it was written, with the part that
// never reached the disk read back as zeroes.
//
// Memory stays within four times the file's size, whatever it holds (JournalFileTest counts the
// bytes): the entries and checkpoints are kept encoded, and the values are few.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window/InputJournal.h"

namespace wendry {

class JournalReader {
public:
    // Files beyond this size are refused rather than read: days of play, never a real recording.
    static constexpr size_t MaxFileSize = size_t(64) << 20;
    // More values than any program records: a file with more is damaged.
    static constexpr size_t MaxValues = 1024;
    // More messages between two clock readings than one frame can take: the frame loop reads the
    // clock every frame and takes at most one queue's worth (256) of input before it; a
    // minimised window, which reads no clock, gets only focus changes and the close box. A file
    // with more is damaged, and would hold the window up for as long as they take.
    static constexpr size_t MaxMessagesPerFrame = 1024;

    static InputJournal Read(const std::string& path, uint16_t logicVersion);
    // The same from bytes in memory; path only names the file in errors.
    static InputJournal Parse(const uint8_t* data, size_t size, const std::string& path, uint16_t logicVersion);

    // Whether the file is a recording without a single frame: empty, cut inside its header, or
    // whole blocks without a clock reading, as a game leaves that could not write its first
    // second (a full disk). Such a file keeps no game and may be replaced. A missing file, any
    // other file, and a damaged recording (it may hold a game) are not: false.
    static bool HoldsNoFrame(const std::string& path);
};

}  // namespace wendry
