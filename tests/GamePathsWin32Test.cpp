// Where the game finds its data and keeps its files on Windows: a portable copy beside the
// executable, an installed one (under Program Files, or in a folder the user cannot write) in
// %APPDATA%\Tirra Wendry\, names outside the system's code page all the way through.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <filesystem>

#include "app/GamePaths.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// Root converts the temporary root's UTF-8 name into a path. Environment creates a data folder
// under the given executable folder, places AppData under Users/player, and lists both Program
// Files folders as install locations.
class WindowsPaths : public ::testing::Test {
protected:
    fs::path Root() const { return PathFromUtf8(dir_.Path()); }
    PathEnvironment Environment(const fs::path& exeFolder) const {
        fs::create_directories(exeFolder / "data");
        PathEnvironment environment;
        environment.ExecutableFolder = exeFolder;
        environment.AppData = Root() / "Users" / "player" / "AppData" / "Roaming";
        environment.ProgramFolders = {Root() / "Program Files", Root() / "Program Files (x86)"};
        return environment;
    }
    TempDir dir_;
};

// A copy counts as installed only if its folder lies under one of ProgramFolders, compared without
// case and by whole folder name, so "Program Files Extra" stays portable.
TEST_F(WindowsPaths, PortableAndInstalledCopies) {
    struct Case {
        const char* name;
        const char8_t* exeFolder;  // under the temporary root
        bool portable;
    };
    const Case cases[] = {
        {"unpacked on the desktop", u8"Desktop/Tirra Wendry", true},
        {"a folder whose name only starts like Program Files", u8"Program Files Extra/Tirra Wendry", true},
        {"installed under Program Files", u8"Program Files/Tirra Wendry", false},
        {"Program Files spelt in other case", u8"PROGRAM FILES/Tirra Wendry", false},
        {"installed under Program Files (x86)", u8"Program Files (x86)/Tirra Wendry", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // lexically_normal turns the forward slashes into backslashes, so the expected paths below
        // compare equal.
        const fs::path exeFolder = (Root() / c.exeFolder).lexically_normal();
        const PathEnvironment environment = Environment(exeFolder);
        const GamePaths paths = LocateGamePaths(environment);
        EXPECT_EQ(paths.Portable, c.portable);
        // The data and default config always come from the executable folder; only the place where
        // config and score are written changes.
        EXPECT_EQ(paths.GameFolder, exeFolder);
        EXPECT_EQ(paths.DefaultConfig, exeFolder / "config.ini");
        const fs::path files = c.portable ? exeFolder : environment.AppData / "Tirra Wendry";
        EXPECT_EQ(paths.ConfigFile, files / "config.ini");
        EXPECT_EQ(paths.ScoreFile, files / "score.wdr");
    }
}

// A user's folder they may not write: a rule that denies everyone the right to add files.
TEST_F(WindowsPaths, ReadOnlyFolderKeepsItsFilesInAppData) {
    const fs::path exeFolder = Root() / "Games" / "Tirra Wendry";
    const PathEnvironment environment = Environment(exeFolder);
    // The rule is one deny entry for EVERYONE against adding files, subfolders and data, not
    // inherited by anything inside.
    EXPLICIT_ACCESS_W deny{};
    wchar_t everyone[] = L"EVERYONE";
    deny.grfAccessPermissions = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_DATA;
    deny.grfAccessMode = DENY_ACCESS;
    deny.grfInheritance = NO_INHERITANCE;
    deny.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    deny.Trustee.ptstrName = everyone;
    PACL acl = nullptr;
    // With no old ACL given, the new ACL holds only this entry. SetNamedSecurityInfoW then
    // replaces the folder's DACL with it, and the ACL is freed once applied.
    ASSERT_EQ(::SetEntriesInAclW(1, &deny, nullptr, &acl), DWORD(ERROR_SUCCESS));
    std::wstring folder = exeFolder.wstring();
    const DWORD applied = ::SetNamedSecurityInfoW(folder.data(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                                  nullptr, nullptr, acl, nullptr);
    ::LocalFree(acl);
    // CREATE_NEW with delete-on-close probes the rule. If the write succeeds the rule is not
    // enforced, and the test is skipped, reporting the result of applying it.
    HANDLE probe = ::CreateFileW((exeFolder / L"probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        GTEST_SKIP() << "this system does not enforce folder permissions (Wine does not), rule applied: "
                     << applied;
    }
    // The data is readable but the folder cannot be written, so the files go to AppData.
    const GamePaths paths = LocateGamePaths(environment);
    EXPECT_FALSE(paths.Portable);
    EXPECT_EQ(paths.ConfigFile, environment.AppData / "Tirra Wendry" / "config.ini");
}

// A user name outside every ANSI code page: the folders are made, the default settings copied
// and read back through the game's UTF-8 file names.
TEST_F(WindowsPaths, FirstRunUnderANonAsciiUserName) {
    // The executable is under Program Files, so the copy is installed and its files go to AppData.
    PathEnvironment environment = Environment(Root() / "Program Files" / "Tirra Wendry");
    environment.AppData = Root() / u8"Users" / u8"Zoë Ørsted Łukasz 林" / "AppData" / "Roaming";
    // Utf8Path turns the wide path into the UTF-8 name that the game's file functions take.
    test::WriteText(Utf8Path(environment.ExecutableFolder / "config.ini"), "[screen]\nresolution=1\n");
    const GamePaths paths = LocateGamePaths(environment);
    ASSERT_FALSE(paths.Portable);
    PrepareGameFiles(paths);
    EXPECT_TRUE(fs::is_directory(environment.AppData / "Tirra Wendry"));
    EXPECT_EQ(test::ReadText(Utf8Path(paths.ConfigFile)), "[screen]\nresolution=1\n");
    EXPECT_TRUE(FileExists(Utf8Path(paths.ConfigFile)));
    EXPECT_FALSE(fs::exists(paths.ScoreFile)) << "the game writes the score itself";

    // The player's own settings are never replaced by the default.
    test::WriteText(Utf8Path(paths.ConfigFile), "[screen]\nresolution=2\n");
    PrepareGameFiles(paths);
    EXPECT_EQ(test::ReadText(Utf8Path(paths.ConfigFile)), "[screen]\nresolution=2\n");

    // The atomic write and its read-back also go through the UTF-8 name.
    const std::string score = Utf8Path(paths.ScoreFile);
    WriteFileAtomically(score, "1234", 4);
    EXPECT_EQ(ReadWholeFile(score), std::vector<uint8_t>({'1', '2', '3', '4'}));
}

TEST_F(WindowsPaths, MissingDataAndUnknownAppDataAreErrors) {
    PathEnvironment environment;
    environment.ExecutableFolder = Root() / "empty";
    fs::create_directories(environment.ExecutableFolder);
    // An empty executable folder has no data, and the error must include that folder's name.
    try {
        LocateGamePaths(environment);
        FAIL() << "no data folder exists";
    } catch (const Exception& error) {
        EXPECT_NE(std::string(error.what()).find(Utf8Path(environment.ExecutableFolder)), std::string::npos)
            << error.what();
    }
    // The copy is installed under Program Files but AppData is cleared, so there is nowhere to
    // write and LocateGamePaths throws.
    environment = Environment(Root() / "Program Files" / "Tirra Wendry");
    environment.AppData.clear();
    EXPECT_THROW(LocateGamePaths(environment), Exception);
}

TEST_F(WindowsPaths, AtomicWriteRefusesAReadOnlyFileAndKeepsIt) {
    // A non-ASCII file name exercises the same UTF-8 route.
    const std::string file = Utf8Path(Root() / u8"sauvé.wdr");
    WriteFileAtomically(file, "old", 3);
    // The read-only attribute makes the second write fail.
    ASSERT_TRUE(::SetFileAttributesW(PathFromUtf8(file).c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        WriteFileAtomically(file, "new", 3);
        FAIL() << "a read-only file was replaced";
    } catch (const FileError& error) {
        // The error must name the file and say read-only.
        EXPECT_EQ(error.Path(), file);
        EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
    }
    ::SetFileAttributesW(PathFromUtf8(file).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(test::ReadText(file), "old");
    EXPECT_FALSE(fs::exists(PathFromUtf8(file + ".tmp")));
}

}  // namespace
}  // namespace wendry
