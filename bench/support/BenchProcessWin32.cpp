// The process-level helpers of BenchDevice.h on Windows: environment, peak memory (the peak
// working set, Windows' resident memory), and this program run again as a child process.
#include "bench/support/BenchDevice.h"

#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>

namespace wendry::bench {

void UseHeadlessDrivers() {
    // SDL for Windows has no offscreen driver with OpenGL: the benchmarks use a real (hidden)
    // window on the desktop, which under Wine is the X display.
    if (!std::getenv("SDL_AUDIODRIVER")) _putenv_s("SDL_AUDIODRIVER", "dummy");
}

double PeakMebibytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

bool RunSelf(const char* variable, const char* value, const char* arguments, std::string& output) {
    wchar_t self[4096] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, self, 4096);
    if (length == 0 || length >= 4096) return false;
    // The child inherits our environment; the variable is set only for it.
    _putenv_s(variable, value);
    // cmd /c strips the outermost quotes of its command line: one more pair keeps the program's.
    std::wstring command = L"\"\"" + std::wstring(self) + L"\" ";
    for (const char* c = arguments; *c; ++c) command += wchar_t(*c);
    command += L" 2>NUL\"";
    FILE* child = _wpopen(command.c_str(), L"rb");
    _putenv_s(variable, "");
    if (!child) return false;
    output = ReadToEnd(child);
    return _pclose(child) == 0;
}

}  // namespace wendry::bench
