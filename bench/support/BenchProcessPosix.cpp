// The process-level helpers of BenchDevice.h on Linux: environment, peak memory from
// getrusage, and this program run again through the shell.
#include "bench/support/BenchDevice.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace wendry::bench {

void UseHeadlessDrivers() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

double PeakMebibytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

bool RunSelf(const char* variable, const char* value, const char* arguments, std::string& output) {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return false;
    const std::string command = std::string(variable) + "=" + value + " '" + self + "' " + arguments + " 2>/dev/null";
    FILE* child = popen(command.c_str(), "r");
    if (!child) return false;
    output = ReadToEnd(child);
    return pclose(child) == 0;
}

}  // namespace wendry::bench
