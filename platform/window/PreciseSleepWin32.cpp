// PreciseSleep over a waitable timer. Sleep() rounds to the system tick (15.6 ms unless some
// program raised the timer resolution), far too coarse to pace 60 frames a second; Windows 10
// (1803) and later offer a high-resolution timer that wakes within half a millisecond, older
// systems a plain one, for which the tick is raised to 1 ms while the game runs.
#include "platform/window/PreciseSleep.h"

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace wendry {
namespace {

// One timer for the game's thread, made on the first sleep and kept until the process ends.
HANDLE FrameTimer() {
    static HANDLE timer = [] {
        HANDLE made = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                               TIMER_ALL_ACCESS);
        if (!made) {
            ::timeBeginPeriod(1);
            made = ::CreateWaitableTimerW(nullptr, TRUE, nullptr);
        }
        return made;
    }();
    return timer;
}

}  // namespace

void PreciseSleep(uint64_t nanoseconds) {
    if (nanoseconds == 0) return;
    HANDLE timer = FrameTimer();
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>((nanoseconds + 99) / 100);  // relative, in 100 ns units
    if (timer && ::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        ::WaitForSingleObject(timer, INFINITE);
        return;
    }
    ::Sleep(DWORD((nanoseconds + 999999) / 1000000));
}

}  // namespace wendry
