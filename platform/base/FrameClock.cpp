#include "platform/base/FrameClock.h"

#include <climits>
#include <cmath>

namespace wendry {

void FrameClock::Restart(int64_t countsPerSecond, int64_t counter) {
    frequency = countsPerSecond;
    start = counter;
    lastCounter = counter;
}

void FrameClock::Read(int64_t counter) {
    lastCounter = counter;
    const int64_t perSecond = frequency > 0 ? frequency : 1;
    // The journal reader refuses readings that cannot be measured from the first one; should one
    // get here all the same, the span saturates instead of overflowing.
    int64_t span = 0;
    if (__builtin_sub_overflow(counter, start, &span)) span = counter < start ? INT64_MIN : INT64_MAX;
    // Extended precision, truncated toward zero, low 32 bits kept: the clock wraps after 2^32 ms.
    const long double ms = std::trunc(static_cast<long double>(span) / perSecond * 1000.0L);
    long double low = std::fmod(ms, 4294967296.0L);
    if (low < 0) low += 4294967296.0L;
    elapsedMs = static_cast<uint32_t>(low);
    // Unsigned 32-bit difference: correct across the wrap; 1 ms steps; not clamped.
    deltaTime =
        static_cast<float>(static_cast<long double>(static_cast<uint32_t>(elapsedMs - lastFrameMs)) / 1000.0L);
}

void FrameClock::EndFrame() {
    ++framesThisSecond;
    if (static_cast<uint32_t>(elapsedMs - lastFpsTime) >= 1000) {
        fps = static_cast<uint16_t>(framesThisSecond);
        framesThisSecond = 0;
        lastFpsTime = elapsedMs;
    }
}

}  // namespace wendry
