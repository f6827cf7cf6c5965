// PreciseSleep over nanosleep, which the kernel honours to within tens of microseconds.
#include "platform/window/PreciseSleep.h"

#include <cerrno>
#include <ctime>

namespace wendry {

void PreciseSleep(uint64_t nanoseconds) {
    timespec wait{};
    wait.tv_sec = time_t(nanoseconds / 1000000000u);
    wait.tv_nsec = long(nanoseconds % 1000000000u);
    // A signal cuts the sleep short; the rest is slept again.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

}  // namespace wendry
