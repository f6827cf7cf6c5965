// Where the game's files are on Windows: data\ beside the executable (a portable copy and an
// installed one are laid out alike), and %APPDATA%\Tirra Wendry\ for an installed copy's
// settings, score and recordings.
#include "app/GamePathsSystem.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/WideTextWin32.h"

namespace wendry {
namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* GameFolderName = L"Tirra Wendry";

fs::path KnownFolder(REFKNOWNFOLDERID id) {
    wchar_t* folder = nullptr;
    fs::path result;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &folder)) && folder) result = folder;
    ::CoTaskMemFree(folder);
    return result;
}

fs::path ExecutableFolder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (length == 0) {
            // The working directory stands in; an empty folder when it is gone, which
            // LocateGamePaths reports as the place it looked.
            std::error_code error;
            return fs::current_path(error);
        }
        if (length < name.size()) {
            name.resize(length);
            return fs::path(name).parent_path();
        }
        name.resize(name.size() * 2);  // a long path: the name was cut short
    }
}

// Whether folder is inside (or is) parent, compared as Windows compares names: without case.
bool IsWithin(const fs::path& folder, const fs::path& parent) {
    if (parent.empty()) return false;
    const std::wstring inner = folder.lexically_normal().wstring();
    std::wstring outer = parent.lexically_normal().wstring();
    while (!outer.empty() && (outer.back() == L'\\' || outer.back() == L'/')) outer.pop_back();
    if (outer.empty() || inner.size() < outer.size()) return false;
    if (::CompareStringOrdinal(inner.c_str(), int(outer.size()), outer.c_str(), int(outer.size()), TRUE) != CSTR_EQUAL)
        return false;
    return inner.size() == outer.size() || inner[outer.size()] == L'\\' || inner[outer.size()] == L'/';
}

// Permissions on Windows are lists of rules that only the system evaluates: ask it by making a
// file that vanishes when closed.
bool CanCreateFileIn(const fs::path& folder) {
    const fs::path probe = folder / L".wendry-write-test";
    HANDLE file = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_EXISTS;
    ::CloseHandle(file);
    return true;
}

}  // namespace

PathEnvironment CurrentPathEnvironment() {
    PathEnvironment environment;
    environment.ExecutableFolder = ExecutableFolder();
    environment.AppData = KnownFolder(FOLDERID_RoamingAppData);
    if (environment.AppData.empty()) {
        if (const wchar_t* variable = ::_wgetenv(L"APPDATA"); variable && *variable) environment.AppData = variable;
    }
    for (REFKNOWNFOLDERID id : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86, FOLDERID_UserProgramFiles}) {
        fs::path folder = KnownFolder(id);
        if (!folder.empty()) environment.ProgramFolders.push_back(std::move(folder));
    }
    return environment;
}

const char* UserFilesHelp() {
    return "An installed copy (under Program Files,\n"
           "or in a folder you cannot write) keeps them in %APPDATA%\\Tirra Wendry\\.\n";
}

std::vector<fs::path> DataFolderCandidates(const fs::path& exeFolder) { return {exeFolder}; }

bool IsPortableFolder(const PathEnvironment& environment) {
    for (const fs::path& programs : environment.ProgramFolders)
        if (IsWithin(environment.ExecutableFolder, programs)) return false;
    return CanCreateFileIn(environment.ExecutableFolder);
}

void LocateUserFiles(const PathEnvironment& environment, GamePaths& paths) {
    if (environment.AppData.empty() || !environment.AppData.is_absolute())
        throw Exception("Cannot tell where to keep the game's files: the application data folder (APPDATA) is unknown.");
    const fs::path folder = environment.AppData / GameFolderName;
    paths.ConfigFile = folder / "config.ini";
    paths.ScoreFile = folder / "score.wdr";
    paths.ProgramCache = folder / "programs.cache";
}

void CreateFolders(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw FileError(Utf8Path(folder), "cannot create folder: " + error.message());
    if (!fs::is_directory(folder, error)) throw FileError(Utf8Path(folder), "cannot create folder: not a folder");
}

}  // namespace wendry
