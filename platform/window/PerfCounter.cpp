// The performance counter over SDL's monotonic high-resolution counter, with a manual mode.
#include "platform/window/PerfCounter.h"

#include <SDL.h>

namespace wendry {
namespace {
// Shared by every PerfCounter call; Now() and Frequency() read the system counter until SetManual
// sets this.
bool manual = false;
int64_t manualFrequency = 1000;
int64_t manualValue = 0;
}  // namespace

int64_t PerfCounter::Frequency() {
    return manual ? manualFrequency : static_cast<int64_t>(SDL_GetPerformanceFrequency());
}

int64_t PerfCounter::Now() { return manual ? manualValue : static_cast<int64_t>(SDL_GetPerformanceCounter()); }

void PerfCounter::SetManual(int64_t frequency, int64_t value) {
    manual = true;
    // A non-positive frequency becomes 1, so Frequency() in manual mode is never 0 or negative:
    // SetManual(0, 5) gives frequency 1, value 5.
    manualFrequency = frequency > 0 ? frequency : 1;
    manualValue = value;
}

void PerfCounter::SetValue(int64_t value) { manualValue = value; }
void PerfCounter::Advance(int64_t counts) { manualValue += counts; }
// The manual value is kept but unread until SetManual, which overwrites it.
void PerfCounter::UseSystem() { manual = false; }

}  // namespace wendry
