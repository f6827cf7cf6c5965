// Command-line parsing and the texts --help and --version print.
#include "app/CommandLine.h"

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app/GamePaths.h"
#include "platform/base/FileSystem.h"

namespace wendry {

#ifndef WENDRY_VERSION
#define WENDRY_VERSION "0"
#endif

namespace {

// Relative data file names are resolved against the game's folder later on, while a file named on
// the command line means the one in the directory the user is in. That directory may be gone (a
// shell left in a deleted folder) or, on Windows, the name may not convert: either is the user's
// to fix, so it is a usage error, never an exception escaping the program.
std::string AbsoluteFileName(const std::string& file) {
    // The try covers only the conversion of the name, which can throw. The error_code overload of
    // absolute reports a missing current directory through error instead.
    std::error_code error;
    std::filesystem::path absolute;
    try {
        absolute = std::filesystem::absolute(PathFromUtf8(file), error);
    } catch (const std::exception& conversion) {
        throw UsageError("cannot use the file name '" + file + "': " + conversion.what());
    }
    if (error)
        throw UsageError("cannot find '" + file + "' relative to the current directory (" + error.message() +
                         "); give its full path");
    // lexically_normal drops "." and ".." parts as text, without touching the disk. For example
    // "/home/u/games/../demo.wdj" becomes "/home/u/demo.wdj", and links are not followed.
    return Utf8Path(absolute.lexically_normal());
}

// "--name FILE" or "--name=FILE" at argv[i] (i moves past a separate value): the file, made
// absolute.
std::optional<std::string> FileOption(std::string_view argument, std::string_view name, int& i, int argc,
                                      const char* const* argv) {
    std::string file;
    // The separate form takes the next argument even when it starts with "-". So "--replay --help"
    // replays a file named "--help".
    if (argument == name) {
        if (i + 1 >= argc) throw UsageError("option " + std::string(name) + " needs a file name");
        // Moving i here makes the caller's loop skip the value. With argv {"wendry", "--replay",
        // "a.wdj"}, i goes 1 to 2, then the loop's ++i ends it at 3.
        file = argv[++i];
    } else if (argument.starts_with(name) && argument.substr(name.size()).starts_with("=")) {
        file = argument.substr(name.size() + 1);
    } else {
        return std::nullopt;
    }
    // This catches both "--replay=" and a separate empty argument, so AbsoluteFileName never sees
    // an empty name.
    if (file.empty()) throw UsageError("option " + std::string(name) + " needs a file name");
    return AbsoluteFileName(file);
}

}  // namespace

// Arguments are taken left to right. A repeated --replay or --verify-replay keeps its last file.
// --help and --version only set flags, and the caller acts on them.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            line.ShowHelp = true;
        } else if (argument == "--version") {
            line.ShowVersion = true;
        } else if (const auto file = FileOption(argument, "--replay", i, argc, argv)) {
            line.ReplayFile = *file;
        } else if (const auto file = FileOption(argument, "--verify-replay", i, argc, argv)) {
            line.VerifyFile = *file;
        } else if (argument.starts_with("-")) {
            throw UsageError("unknown option '" + std::string(argument) + "'");
        } else {
            throw UsageError("unexpected argument '" + std::string(argument) + "'");
        }
    }
    // This is checked after the whole loop, so the order of the two options does not matter. It
    // throws even when --help was given too.
    if (line.ReplayFile && line.VerifyFile) throw UsageError("--replay and --verify-replay do not go together");
    return line;
}

// HelpText begins with this same string, so the usage line and the help cannot drift apart.
const char* UsageLine() { return "Usage: wendry [--help] [--version] [--replay FILE | --verify-replay FILE]"; }

// UserFilesHelp's text is spliced into the middle of the Files paragraph, between the
// portable-copy sentence and the recording lines.
std::string HelpText() {
    return std::string(UsageLine()) +
           "\n"
           "Tirra Wendry, an arcade shooter: shoot down the swaying convoy of aliens before they\n"
           "dive into your ship.\n"
           "\n"
           "  -h, --help       show this help and exit\n"
           "      --version    show the version and exit\n"
           "      --replay FILE  play back a recorded game (a .wdj file): hold Tab to fast\n"
           "                   forward, P pauses, Escape closes the window\n"
           "      --verify-replay FILE\n"
           "                   play a recorded game without a window or sound, as fast as it\n"
           "                   goes, and check it against the checkpoints it carries; exit status\n"
           "                   0 when every one matches, 1 when it diverges or cannot be read\n"
           "\n"
           "Keys: Left/Right move, Space fires, P or Escape pauses, F1 help on the title screen,\n"
           "F2 post effects, F3/F4 sound/music on or off, F5-F8 volumes, F9 frame rate.\n"
           "What F2-F8 and fullscreen (Alt+Enter, F11) change is saved in config.ini at once.\n"
           "\n"
           "Settings (config.ini): [screen] resolution=1..16 sets the window's size (1 640x480,\n"
           "2 800x600, 3 1024x768, then multiples of 640x480), vsync=0 turns vsync off;\n"
           "[graphics] reduceFlashing=1 reduces flashing and shaking (no shockwave, no bloom\n"
           "glow, softer sparks, no blinking).\n"
           "\n"
           "Options: O on the title or pause screen (a pad's Y) sets the video (fullscreen,\n"
           "window size, vertical sync, post effects, reduce flashing and shaking), the sound and\n"
           "music, the keys and pad buttons of Left, Right, Fire and Pause (kept by scancode name\n"
           "in config.ini's [controls]; Escape, F1-F12 and Alt+Enter are reserved), attract mode\n"
           "and the frame rate. Every change is saved at once. \"Reduce flashing and shaking\"\n"
           "turns off the shockwave and the full-screen bursts of light and softens other flashes.\n"
           "\n"
           "Attract mode: after 30 s on the title screen with no input the game plays its demos\n"
           "(data/demos) in turn; any key or pad button brings the title back. Tab (held)\n"
           "fast-forwards a demo too. config.ini: [title] attract=0 turns it off, attractDelay=N\n"
           "waits N seconds instead.\n"
           "\n"
           "Files: a copy whose folder holds data/ and can be written keeps config.ini and\n"
           "score.wdr beside the executable. " +
           UserFilesHelp() +
           "Every game is recorded beside score.wdr as last.wdj (the one before: previous.wdj).\n"
           "A recording is written at least once a second, so a crash loses at most the last\n"
           "second; while one copy of the game runs, a second copy plays unrecorded.\n";
}

// Without a build-supplied WENDRY_VERSION this reads "Tirra Wendry 0".
std::string VersionText() { return std::string("Tirra Wendry ") + WENDRY_VERSION; }

}  // namespace wendry
