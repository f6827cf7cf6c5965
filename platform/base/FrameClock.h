#pragma once
// The frame clock: whole milliseconds since the window was created, the time between the two
// latest frames, and the frames shown in the last second, all worked out from readings of a
// performance counter. Where a reading comes from (the system's counter, or a journal being
// replayed) is the caller's business; the clock only keeps what it was given, so a run's clock
// is a value that can be put aside and taken back.
#include <cstdint>

namespace wendry {

struct FrameClock {
    int64_t frequency = 0;    // counts per second, as read when the window was created
    int64_t start = 0;        // the reading the elapsed time counts from
    int64_t lastCounter = 0;  // the latest reading
    // Live readings are the system counter's less this: the time an interlude took is taken
    // out of the live run's clock, so its recording goes on as if no time had passed.
    int64_t liveOffset = 0;

    uint32_t elapsedMs = 0;    // whole ms since start (wraps at 2^32)
    uint32_t lastFrameMs = 0;  // elapsedMs when the latest frame began
    float deltaTime = 0.0f;    // seconds between the two latest frames, 1 ms steps
    uint16_t fps = 0;          // frames shown in the last whole second
    uint32_t framesThisSecond = 0;
    uint32_t lastFpsTime = 0;  // elapsedMs when fps was last worked out

    // A new start: the frequency and the reading the elapsed time counts from.
    void Restart(int64_t countsPerSecond, int64_t counter);
    // elapsedMs and deltaTime from a new reading (deltaTime measured from lastFrameMs).
    void Read(int64_t counter);
    // A frame begins at the latest reading: the next deltaTime is measured from here.
    void BeginFrame() { lastFrameMs = elapsedMs; }
    // A frame has been shown: counts it, and works fps out once a second has gone by.
    void EndFrame();
};

}  // namespace wendry
