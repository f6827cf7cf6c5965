#pragma once
// The high-resolution performance counter: the one clock the frame loop reads. Tests, replays
// and benchmarks switch it to manual mode and set its value frame by frame, so ElapsedMs and
// DeltaTime come out exactly as they choose.
#include <cstdint>

namespace wendry {

class PerfCounter {
public:
    static int64_t Frequency();  // counts per second
    static int64_t Now();

    // Manual mode: Now() returns the value last set, Frequency() the given frequency.
    static void SetManual(int64_t frequency, int64_t value = 0);
    static void SetValue(int64_t value);
    static void Advance(int64_t counts);
    static void UseSystem();  // back to the system's counter
};

}  // namespace wendry
