#pragma once
// What a program needs from its system before it reads its command line: the arguments as
// UTF-8, standard output and error connected to the console it was started from, and a file
// size limit that fails a write instead of killing the program.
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

// A write beyond the file size limit (ulimit -f) must fail like a full disk: reported, naming
// the file, with the old file kept. By default POSIX systems kill the program instead
// (SIGXFSZ), and with it the high score and the settings it had yet to save. Nothing to do
// elsewhere.
void FailWritesBeyondTheFileSizeLimit();

}  // namespace wendry
