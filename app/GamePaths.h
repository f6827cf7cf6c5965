#pragma once
// Where the game finds its data and keeps its files.
//
// The data folder is found from the executable's own location, never from the working directory:
// beside the executable (a checkout or an unpacked copy), else the installed share folder next to
// the executable's bin/ or games/ folder, so an install under any prefix works where it lands.
//
// A portable copy (the executable's folder holds data/ and can be written) keeps config.ini and
// score.wdr beside the executable. Otherwise they go to the user's own folders, config.ini
// first made from the copy installed beside data/:
// - Linux: $XDG_CONFIG_HOME/tirra-wendry/config.ini and $XDG_DATA_HOME/tirra-wendry/score.wdr;
// - Windows: both in %APPDATA%\Tirra Wendry\. A copy under Program Files counts as installed
//   even where the user may write there (an administrator, an old system's virtualised folder).
// The GL driver's linked programs (programs.cache, only time is lost without it) go beside the
// executable in a portable copy, as everything it writes does; installed, to
// $XDG_CACHE_HOME/tirra-wendry/ (default ~/.cache) on Linux, beside the settings on Windows.
#include <filesystem>
#include <string>
#include <vector>

namespace wendry {

// What the locating depends on, read from the process by CurrentPathEnvironment and made up by
// tests. Empty strings stand for unset variables; each system reads only its own fields.
struct PathEnvironment {
    std::filesystem::path ExecutableFolder;
    std::string Home;           // Linux
    std::string XdgConfigHome;  // Linux
    std::string XdgDataHome;    // Linux
    std::filesystem::path AppData;                       // Windows: the roaming application data folder
    std::vector<std::filesystem::path> ProgramFolders;  // Windows: Program Files (both of them)
    std::string XdgCacheHome = {};  // Linux; last and defaulted, so brace lists need not name it
};

struct GamePaths {
    std::filesystem::path GameFolder;     // holds data/; relative data file names start here
    std::filesystem::path DefaultConfig;  // config.ini shipped beside data/ (may not exist)
    std::filesystem::path ConfigFile;     // the settings file the game reads and writes back
    std::filesystem::path ScoreFile;      // the high-score file
    std::filesystem::path ProgramCache;   // linked GL programs kept between runs (may not exist)
    bool Portable = false;
};

PathEnvironment CurrentPathEnvironment();

// Where an installed copy keeps its files, as --help tells it (lines ending in a line break).
const char* UserFilesHelp();

// Throws Exception listing every place it looked when no data folder exists, or naming what is
// missing when an XDG folder cannot be determined (no home folder).
GamePaths LocateGamePaths(const PathEnvironment& environment);

// Creates the folders of the files the game writes and, on the first run of an installed copy,
// config.ini from the shipped default. Throws FileError naming the path that cannot be made.
void PrepareGameFiles(const GamePaths& paths);

// Removes the temporary files of saves a killed copy of the game left beside config.ini and
// score.wdr (see platform/base/LeftoverTemporaryFiles.h), before this copy saves anything.
// Only while no other copy holds the save lock, and only those of copies no longer running: a
// running copy may be in the middle of its save.
void RemoveInterruptedSaves(const GamePaths& paths);

}  // namespace wendry
