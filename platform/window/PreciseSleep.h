#pragma once
// A sleep precise to a fraction of a millisecond, for frame pacing: the thread waits in the
// system (no processor time spent) and wakes close enough to the due time for a 16.7 ms period.
#include <cstdint>

namespace wendry {

void PreciseSleep(uint64_t nanoseconds);

}  // namespace wendry
