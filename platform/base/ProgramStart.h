#pragma once
// What a program needs from its system before it reads its command line: the arguments as
// UTF-8, and standard output and error connected to the console it was started from.
#include <string>
#include <vector>

namespace wendry {

// The arguments, argv[0] first, in UTF-8. Windows hands main() the system code page's version,
// which cannot hold every name; the wide command line can.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// A windowed Windows program starts without a console: when started from one, its output
// (--help, --version, error lines) goes there; when redirected to a file or a pipe, there.
// Nothing to do elsewhere.
void ConnectStandardOutput();

}  // namespace wendry
