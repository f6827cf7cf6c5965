// The data folder search and the portable/installed choice of where settings and scores live.
#include "app/GamePaths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"

namespace wendry {
namespace {

namespace fs = std::filesystem;

constexpr const char* PackageFolder = "tirra-wendry";

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool IsWritableFolder(const fs::path& path) { return ::access(path.c_str(), W_OK) == 0; }

// An XDG base folder: the variable when it holds an absolute path (the standard tells programs to
// ignore relative ones), else the default under the home folder.
fs::path XdgFolder(const std::string& variable, const char* name, const char* homeDefault,
                   const std::string& home) {
    if (!variable.empty() && variable.front() == '/') return variable;
    if (home.empty() || home.front() != '/')
        throw Exception(std::string("Cannot tell where to keep the game's files: neither ") + name +
                        " nor HOME names a folder.");
    return fs::path(home) / homeDefault;
}

std::string Getenv(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// mkdir -p, with the owner-only mode the XDG standard asks for the folders it creates.
void CreateFolders(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw FileError(partial.string(), std::string("cannot create folder: ") + std::strerror(errno));
    }
    if (!IsFolder(folder)) throw FileError(folder.string(), "cannot create folder: not a folder");
}

}  // namespace

PathEnvironment CurrentPathEnvironment() {
    PathEnvironment environment;
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    environment.ExecutableFolder = error ? fs::current_path() : exe.parent_path();
    environment.Home = Getenv("HOME");
    if (environment.Home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) environment.Home = user->pw_dir;
    }
    environment.XdgConfigHome = Getenv("XDG_CONFIG_HOME");
    environment.XdgDataHome = Getenv("XDG_DATA_HOME");
    return environment;
}

GamePaths LocateGamePaths(const PathEnvironment& environment) {
    const fs::path& exeFolder = environment.ExecutableFolder;
    // Debian puts games' data under share/games; a plain install under share.
    const std::vector<fs::path> candidates = {
        exeFolder,
        (exeFolder / ".." / "share" / "games" / PackageFolder).lexically_normal(),
        (exeFolder / ".." / "share" / PackageFolder).lexically_normal(),
    };
    GamePaths paths;
    for (const fs::path& candidate : candidates) {
        if (IsFolder(candidate / "data")) {
            paths.GameFolder = candidate;
            break;
        }
    }
    if (paths.GameFolder.empty()) {
        std::string message = "The game's data folder was not found. Looked for data/ in:";
        for (const fs::path& candidate : candidates) message += "\n  " + candidate.string();
        throw Exception(message);
    }
    paths.DefaultConfig = paths.GameFolder / "config.ini";
    paths.Portable = paths.GameFolder == exeFolder && IsWritableFolder(exeFolder);
    if (paths.Portable) {
        paths.ConfigFile = exeFolder / "config.ini";
        paths.ScoreFile = exeFolder / "score.wdr";
    } else {
        paths.ConfigFile = XdgFolder(environment.XdgConfigHome, "XDG_CONFIG_HOME", ".config", environment.Home) /
                           PackageFolder / "config.ini";
        paths.ScoreFile = XdgFolder(environment.XdgDataHome, "XDG_DATA_HOME", ".local/share", environment.Home) /
                          PackageFolder / "score.wdr";
    }
    return paths;
}

void PrepareGameFiles(const GamePaths& paths) {
    if (paths.Portable) return;  // the folder exists and is writable; nothing is created up front
    CreateFolders(paths.ConfigFile.parent_path());
    CreateFolders(paths.ScoreFile.parent_path());
    // A symbolic link to a missing file counts as present: the user pointed it somewhere on purpose.
    std::error_code error;
    const bool configPresent = fs::symlink_status(paths.ConfigFile, error).type() != fs::file_type::not_found;
    if (!configPresent && FileExists(paths.DefaultConfig.string())) {
        const std::vector<uint8_t> defaults = ReadWholeFile(paths.DefaultConfig.string());
        WriteFileAtomically(paths.ConfigFile.string(), defaults.data(), defaults.size());
    }
}

}  // namespace wendry
