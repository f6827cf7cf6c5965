// The data folder search and the portable/installed choice of where settings and scores live;
// the system's own rules come from GamePathsSystem.h.
#include "app/GamePaths.h"

#include <system_error>

#include "app/GamePathsSystem.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"
#include "platform/base/LeftoverTemporaryFiles.h"
#include "platform/base/SaveFolderLock.h"

namespace wendry {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

}  // namespace

GamePaths LocateGamePaths(const PathEnvironment& environment) {
    const fs::path& exeFolder = environment.ExecutableFolder;
    const std::vector<fs::path> candidates = DataFolderCandidates(exeFolder);
    GamePaths paths;
    for (const fs::path& candidate : candidates) {
        if (IsFolder(candidate / "data")) {
            paths.GameFolder = candidate;
            break;
        }
    }
    if (paths.GameFolder.empty()) {
        std::string message = "The game's data folder was not found. Looked for data/ in:";
        for (const fs::path& candidate : candidates) message += "\n  " + Utf8Path(candidate);
        throw Exception(message);
    }
    paths.DefaultConfig = paths.GameFolder / "config.ini";
    paths.Portable = paths.GameFolder == exeFolder && IsPortableFolder(environment);
    if (paths.Portable) {
        paths.ConfigFile = exeFolder / "config.ini";
        paths.ScoreFile = exeFolder / "score.wdr";
        paths.ProgramCache = exeFolder / "programs.cache";
    } else {
        LocateUserFiles(environment, paths);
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
    if (!configPresent && FileExists(Utf8Path(paths.DefaultConfig))) {
        const std::vector<uint8_t> defaults = ReadWholeFile(Utf8Path(paths.DefaultConfig));
        WriteFileAtomically(Utf8Path(paths.ConfigFile), defaults.data(), defaults.size());
    }
}

void RemoveInterruptedSaves(const GamePaths& paths) {
    SaveFolderLock lock(SaveFolderLock::Scope::Save);
    if (!lock.TryAcquire(paths.ScoreFile.parent_path())) return;
    RemoveLeftoverTemporaryFiles(Utf8Path(paths.ScoreFile));
    RemoveLeftoverTemporaryFiles(Utf8Path(paths.ConfigFile));
}

}  // namespace wendry
