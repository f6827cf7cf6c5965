// Arguments from the wide command line, and the parent's console for a GUI-subsystem program.
#include "platform/base/ProgramStart.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>

#include "platform/base/WideTextWin32.h"

namespace wendry {
namespace {

// A handle the parent gave us (a file, a pipe, a console) is used as it is.
bool Inherited(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

void ConnectStandardOutput() {
    const bool output = Inherited(STD_OUTPUT_HANDLE), error = Inherited(STD_ERROR_HANDLE);
    if (output && error) return;
    if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;  // started from Explorer: nowhere to print
    if (!output) std::freopen("CONOUT$", "w", stdout);
    if (!error) std::freopen("CONOUT$", "w", stderr);
    ::SetConsoleOutputCP(CP_UTF8);  // the game's text is UTF-8
}

// Windows has no file size limit that signals a process.
void FailWritesBeyondTheFileSizeLimit() {}

}  // namespace wendry
