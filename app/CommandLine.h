#pragma once
// The command line: wendry [--help] [--version] [--replay FILE | --verify-replay FILE]. Help and
// version print and end the program before any window opens, and so does a verification; anything
// else unknown is a usage error.
#include <optional>
#include <string>

#include "platform/base/Exception.h"

namespace wendry {

struct CommandLine {
    bool ShowHelp = false;
    bool ShowVersion = false;
    // A recorded game to play back, made absolute against the directory the game was started in.
    std::optional<std::string> ReplayFile;
    // A recorded game to play without a window, checking it against its recorded checkpoints.
    std::optional<std::string> VerifyFile;
};

// An option the program does not know, or one missing its value; the message names it.
class UsageError : public Exception {
public:
    using Exception::Exception;
};

// Throws UsageError.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// "Usage: wendry [--help] [--version] [--replay FILE | --verify-replay FILE]"
const char* UsageLine();
// The --help text: usage, what each option does, where the game keeps its files.
std::string HelpText();
// "Tirra Wendry <version>"
std::string VersionText();

}  // namespace wendry
