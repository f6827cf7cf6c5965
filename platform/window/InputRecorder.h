#pragma once
// Where the frame loop reports what it consumed from outside the program, for a recording: the
// counter frequency, every counter reading and every dispatched window message, in the order
// they happened, plus values the program's course depends on that it chose at start (a random
// seed, a score read from a file), under ids of the program's own, and now and then a
// checkpoint: a digest of the program's state after a numbered frame, which a replay compares
// with its own. An in-memory journal and the journal file writer both take them; the frame
// loop calls these once or a few times a frame, so an implementation must not allocate per call
// once it runs.
#include <cstdint>

#include "platform/window/WindowMessage.h"

namespace wendry {

class InputRecorder {
public:
    virtual ~InputRecorder() = default;
    virtual void AddFrequency(int64_t countsPerSecond) = 0;
    virtual void AddCounter(int64_t value) = 0;
    virtual void AddMessage(const WindowMessage& message) = 0;
    virtual void AddValue(uint32_t id, uint64_t value) = 0;
    virtual void AddCheckpoint(uint64_t frame, uint64_t digest) = 0;
};

}  // namespace wendry
