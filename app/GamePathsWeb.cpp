// Where the game's files are in a browser. The page's file system is Emscripten's: the packaged
// data (wendry.data, preloaded before main runs) sits at /game/data beside the shipped
// config.ini, and the player's files live in /save, an IDBFS mount that web/shell.js fills from
// IndexedDB before main runs and that every save copies back (platform/base/SaveStore.h). The copy
// is always an installed one: /game is never written.
#include "app/GamePathsSystem.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <sys/stat.h>

#include "platform/base/Exception.h"

namespace wendry {
namespace {
namespace fs = std::filesystem;
// The page's test and its download button read the files here too.
const fs::path SaveFolder = "/save";
}  // namespace

PathEnvironment CurrentPathEnvironment() {
    PathEnvironment environment;
    environment.ExecutableFolder = "/game";
    return environment;
}

const char* UserFilesHelp() {
    return "In a browser they are kept in the page's IndexedDB storage.\n";
}

std::vector<fs::path> DataFolderCandidates(const fs::path& exeFolder) { return {exeFolder}; }

bool IsPortableFolder(const PathEnvironment&) { return false; }

void LocateUserFiles(const PathEnvironment&, GamePaths& paths) {
    paths.ConfigFile = SaveFolder / "config.ini";
    paths.ScoreFile = SaveFolder / "score.wdr";
    // WebGL has no program binaries: the cache is never written (the device skips it).
    paths.ProgramCache = SaveFolder / "programs.cache";
}

void CreateFolders(const fs::path& folder) {
    fs::path partial;
    std::error_code error;
    for (const fs::path& part : folder) {
        partial /= part;
        // Emscripten's mkdir("/") fails with EINVAL rather than EEXIST: existing folders are skipped.
        if (fs::is_directory(partial, error)) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw FileError(partial.string(), std::string("cannot create folder: ") + std::strerror(errno));
    }
    if (!fs::is_directory(folder, error)) throw FileError(folder.string(), "cannot create folder: not a folder");
}

}  // namespace wendry
