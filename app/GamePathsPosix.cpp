// Where the game's files are on Linux and other POSIX systems: the executable's folder from
// /proc, an install under Debian's games layout or a plain prefix, and the user's XDG folders.
#include "app/GamePathsSystem.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Exception.h"

namespace wendry {
namespace {

namespace fs = std::filesystem;

constexpr const char* PackageFolder = "tirra-wendry";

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

}  // namespace

PathEnvironment CurrentPathEnvironment() {
    PathEnvironment environment;
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    // Without /proc the working directory stands in; when that is gone too, the folder stays
    // empty and LocateGamePaths reports where it looked instead of an exception from the system.
    environment.ExecutableFolder = error ? fs::current_path(error) : exe.parent_path();
    environment.Home = Getenv("HOME");
    if (environment.Home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) environment.Home = user->pw_dir;
    }
    environment.XdgConfigHome = Getenv("XDG_CONFIG_HOME");
    environment.XdgDataHome = Getenv("XDG_DATA_HOME");
    environment.XdgCacheHome = Getenv("XDG_CACHE_HOME");
    return environment;
}

const char* UserFilesHelp() {
    return "An installed copy keeps them in\n"
           "$XDG_CONFIG_HOME/tirra-wendry/config.ini (default ~/.config) and\n"
           "$XDG_DATA_HOME/tirra-wendry/score.wdr (default ~/.local/share).\n";
}

std::vector<fs::path> DataFolderCandidates(const fs::path& exeFolder) {
    // Debian puts games' data under share/games; a plain install under share.
    return {
        exeFolder,
        (exeFolder / ".." / "share" / "games" / PackageFolder).lexically_normal(),
        (exeFolder / ".." / "share" / PackageFolder).lexically_normal(),
    };
}

bool IsPortableFolder(const PathEnvironment& environment) {
    return ::access(environment.ExecutableFolder.c_str(), W_OK) == 0;
}

void LocateUserFiles(const PathEnvironment& environment, GamePaths& paths) {
    paths.ConfigFile = XdgFolder(environment.XdgConfigHome, "XDG_CONFIG_HOME", ".config", environment.Home) /
                       PackageFolder / "config.ini";
    paths.ScoreFile = XdgFolder(environment.XdgDataHome, "XDG_DATA_HOME", ".local/share", environment.Home) /
                      PackageFolder / "score.wdr";
    paths.ProgramCache = XdgFolder(environment.XdgCacheHome, "XDG_CACHE_HOME", ".cache", environment.Home) /
                         PackageFolder / "programs.cache";
}

// mkdir -p, with the owner-only mode the XDG standard asks for the folders it creates.
void CreateFolders(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw FileError(partial.string(), std::string("cannot create folder: ") + std::strerror(errno));
    }
    std::error_code error;
    if (!fs::is_directory(folder, error)) throw FileError(folder.string(), "cannot create folder: not a folder");
}

}  // namespace wendry
