// POSIX programs get UTF-8 arguments and inherit their standard output as they are.
#include "platform/base/ProgramStart.h"

namespace wendry {

std::vector<std::string> ProgramArguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

void ConnectStandardOutput() {}

}  // namespace wendry
