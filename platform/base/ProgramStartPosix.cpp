// POSIX programs get UTF-8 arguments and inherit their standard output as they are.
#include "platform/base/ProgramStart.h"

#include <csignal>

namespace wendry {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void ConnectStandardOutput() {}

// Ignored, the signal leaves write() to return EFBIG, which the writers report as any failure.
void FailWritesBeyondTheFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace wendry
