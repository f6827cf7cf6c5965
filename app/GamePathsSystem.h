#pragma once
// What GamePaths.cpp asks of the system it runs on: one implementation per system
// (GamePathsPosix.cpp, GamePathsWin32.cpp).
#include <filesystem>
#include <vector>

#include "app/GamePaths.h"

namespace wendry {

// The folders that may hold data/, in the order they are tried.
std::vector<std::filesystem::path> DataFolderCandidates(const std::filesystem::path& executableFolder);
// Whether the executable's folder, which holds data/, is a portable copy's.
bool IsPortableFolder(const PathEnvironment& environment);
// Sets ConfigFile and ScoreFile of an installed copy; throws Exception when the user's folders
// cannot be determined.
void LocateUserFiles(const PathEnvironment& environment, GamePaths& paths);
// Makes the folder and its parents; throws FileError naming the part that cannot be made.
void CreateFolders(const std::filesystem::path& folder);

}  // namespace wendry
