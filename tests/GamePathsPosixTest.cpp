// Where the game finds its data and keeps its files on Linux: the portable copy beside the
// executable, the installed layouts under any prefix with the XDG folders, the error that lists where it
// looked, first-run preparation of the XDG folders, the leftovers of interrupted saves cleared
// at start; and the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/CommandLine.h"
#include "app/GamePaths.h"
#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"
#include "platform/base/SaveFolderLock.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::TempDir;
using test::WriteText;

// Each test gets its own temporary root. Environment creates the executable folder and points home
// at root/home, with the XDG config and data values and the last two members left empty.
class Paths : public ::testing::Test {
protected:
    fs::path Root() const { return dir_.Path(); }
    // A data subfolder is what makes a folder count as the game folder.
    void MakeData(const fs::path& folder) { fs::create_directories(folder / "data"); }
    PathEnvironment Environment(const fs::path& exeFolder) const {
        fs::create_directories(exeFolder);
        return {exeFolder, (Root() / "home").string(), "", "", {}, {}};
    }
    TempDir dir_;
};

// When the data is beside a writable executable folder, every file stays in that folder.
TEST_F(Paths, PortableCopyKeepsItsFilesBesideTheExecutable) {
    MakeData(Root() / "game");
    const GamePaths paths = LocateGamePaths(Environment(Root() / "game"));
    EXPECT_TRUE(paths.Portable);
    EXPECT_EQ(paths.GameFolder, Root() / "game");
    EXPECT_EQ(paths.ConfigFile, Root() / "game" / "config.ini");
    EXPECT_EQ(paths.ScoreFile, Root() / "game" / "score.wdr");
    EXPECT_EQ(paths.ProgramCache, Root() / "game" / "programs.cache");
}

TEST_F(Paths, InstalledCopyKeepsItsProgramCacheInTheXdgCacheFolder) {
    struct Case {
        const char* name;
        const char* xdgCache;  // "/x" is relative to the temporary root
        const char* expected;
    };
    for (const Case& c : {Case{"unset", "", "home/.cache/tirra-wendry/programs.cache"},
                          Case{"set", "/cache", "cache/tirra-wendry/programs.cache"},
                          Case{"relative, ignored", "rel", "home/.cache/tirra-wendry/programs.cache"}}) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path base = root.Path();
        // With the executable in usr/games, the share folder is found under the parent's
        // share/games.
        fs::create_directories(base / "usr/share/games/tirra-wendry/data");
        fs::create_directories(base / "usr/games");
        PathEnvironment environment{base / "usr/games", (base / "home").string(), "", "", {}, {}};
        // A leading slash stands for the temporary root, so an absolute XDG cache value stays
        // inside it. Other values are passed as given, and a relative one is ignored in favour of
        // home/.cache.
        environment.XdgCacheHome = c.xdgCache[0] == '/' ? (base / (c.xdgCache + 1)).string() : std::string(c.xdgCache);
        EXPECT_EQ(LocateGamePaths(environment).ProgramCache, base / c.expected);
    }
}

TEST_F(Paths, InstalledCopyFindsItsShareFolderAndUsesXdgFolders) {
    struct Case {
        const char* name;
        const char* exeFolder;
        const char* shareFolder;
        const char* xdgConfig;  // relative to the temporary root, or as given when not absolute
        const char* xdgData;
        const char* config;  // expected, relative to the temporary root
        const char* score;
    };
    const Case cases[] = {
        {"Debian games layout, XDG unset", "usr/games", "usr/share/games/tirra-wendry", "", "",
         "home/.config/tirra-wendry/config.ini", "home/.local/share/tirra-wendry/score.wdr"},
        {"plain prefix, XDG set", "opt/tw/bin", "opt/tw/share/tirra-wendry", "/cfg", "/dat",
         "cfg/tirra-wendry/config.ini", "dat/tirra-wendry/score.wdr"},
        {"relative XDG values are ignored", "usr/games", "usr/share/games/tirra-wendry", "rel/cfg", "rel/dat",
         "home/.config/tirra-wendry/config.ini", "home/.local/share/tirra-wendry/score.wdr"},
    };
    // The share folder is found from the executable folder's parent: usr/games gives
    // usr/share/games/tirra-wendry, and opt/tw/bin gives opt/tw/share/tirra-wendry.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path base = root.Path();
        fs::create_directories(base / c.shareFolder / "data");
        fs::create_directories(base / c.exeFolder);
        // This uses the same mapping as the cache test. A leading slash means the temporary root,
        // while "rel/cfg" stays relative, so the home defaults are used.
        auto xdg = [&](const char* value) {
            return value[0] == '/' ? (base / (value + 1)).string() : std::string(value);
        };
        const GamePaths paths =
            LocateGamePaths({base / c.exeFolder, (base / "home").string(), xdg(c.xdgConfig), xdg(c.xdgData), {}, {}});
        // An installed copy reads its data and default config.ini from the share folder but writes
        // its config and score to the XDG folders.
        EXPECT_FALSE(paths.Portable);
        EXPECT_EQ(paths.GameFolder, base / c.shareFolder);
        EXPECT_EQ(paths.DefaultConfig, base / c.shareFolder / "config.ini");
        EXPECT_EQ(paths.ConfigFile, base / c.config);
        EXPECT_EQ(paths.ScoreFile, base / c.score);
    }
}

TEST_F(Paths, ReadOnlyPortableFolderWritesToXdgFolders) {
    // Root ignores folder permissions, so the read-only case cannot be made.
    if (geteuid() == 0) GTEST_SKIP() << "root writes every folder";
    MakeData(Root() / "game");
    // Owner read and execute only: the data is found but the folder cannot be written. Permissions
    // are restored right after the lookup so the temporary folder can still be deleted.
    fs::permissions(Root() / "game", fs::perms::owner_read | fs::perms::owner_exec);
    const GamePaths paths = LocateGamePaths(Environment(Root() / "game"));
    fs::permissions(Root() / "game", fs::perms::owner_all);
    // The copy is not portable, yet GameFolder stays the executable folder where the data is.
    EXPECT_FALSE(paths.Portable);
    EXPECT_EQ(paths.GameFolder, Root() / "game");
    EXPECT_EQ(paths.ConfigFile, Root() / "home/.config/tirra-wendry/config.ini");
}

// The executable is in usr/bin and no data folder exists. The places listed are the executable
// folder, then the parent's share/games/tirra-wendry and share/tirra-wendry, each on its own line
// after two spaces.
TEST_F(Paths, MissingDataListsEveryPlaceLookedIn) {
    try {
        LocateGamePaths(Environment(Root() / "usr" / "bin"));
        FAIL() << "no data folder exists";
    } catch (const Exception& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("data folder was not found"), std::string::npos) << message;
        for (const fs::path& place : {Root() / "usr/bin", Root() / "usr/share/games/tirra-wendry",
                                      Root() / "usr/share/tirra-wendry"})
            EXPECT_NE(message.find("\n  " + place.string()), std::string::npos) << message;
    }
}

// The data is found under share, so the copy counts as installed, but with no home and no XDG
// value there is nowhere to put its files.
TEST_F(Paths, InstalledWithoutAnyHomeIsAnError) {
    fs::create_directories(Root() / "share/tirra-wendry/data");
    EXPECT_THROW(LocateGamePaths({Root() / "bin", "", "", "", {}, {}}), Exception);
}

TEST_F(Paths, FirstRunCreatesPrivateFoldersAndCopiesTheDefaultSettingsOnce) {
    fs::create_directories(Root() / "share/tirra-wendry/data");
    // The default settings sit beside the data in the share folder.
    WriteText((Root() / "share/tirra-wendry/config.ini").string(), "[screen]\nresolution=1\n");
    const GamePaths paths = LocateGamePaths(Environment(Root() / "bin"));
    // On first run config.ini is copied and the score folder is made, but the score file is not.
    // The config folder is private to its owner (0700).
    PrepareGameFiles(paths);
    EXPECT_EQ(ReadText(paths.ConfigFile.string()), "[screen]\nresolution=1\n");
    EXPECT_TRUE(fs::is_directory(paths.ScoreFile.parent_path()));
    EXPECT_FALSE(fs::exists(paths.ScoreFile)) << "the game writes the score itself";
    struct stat st {};
    ASSERT_EQ(::stat(paths.ConfigFile.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The player's own settings are never replaced by the default, nor a link they made.
    WriteText(paths.ConfigFile.string(), "[screen]\nresolution=2\n");
    PrepareGameFiles(paths);
    EXPECT_EQ(ReadText(paths.ConfigFile.string()), "[screen]\nresolution=2\n");
    fs::remove(paths.ConfigFile);
    // A link to a missing target makes fs::exists false, so the link itself must be detected;
    // copying through it would create elsewhere.ini.
    fs::create_symlink(Root() / "elsewhere.ini", paths.ConfigFile);
    PrepareGameFiles(paths);
    EXPECT_TRUE(fs::is_symlink(paths.ConfigFile));
    EXPECT_FALSE(fs::exists(Root() / "elsewhere.ini"));
}

TEST_F(Paths, AFolderThatCannotBeCreatedIsNamed) {
    fs::create_directories(Root() / "share/tirra-wendry/data");
    // Home is a file, so home/.config cannot be made, and the FileError names that folder.
    WriteText((Root() / "home").string(), "a file where the home folder should be");
    const GamePaths paths = LocateGamePaths(Environment(Root() / "bin"));
    try {
        PrepareGameFiles(paths);
        FAIL() << "the folders cannot exist under a file";
    } catch (const FileError& error) {
        EXPECT_EQ(error.Path(), (Root() / "home" / ".config").string());
    }
}

// A copy killed while saving leaves its temporary files beside config.ini and score.wdr (which
// an installed copy keeps in two folders). The next start removes them, unless another copy
// holds the save lock: it may be saving at that moment.
TEST_F(Paths, TheLeftoversOfAKilledCopysSavesAreRemovedAtStart) {
    fs::create_directories(Root() / "share/tirra-wendry/data");
    const GamePaths paths = LocateGamePaths(Environment(Root() / "bin"));
    PrepareGameFiles(paths);
    WriteText(paths.ConfigFile.string(), "[screen]\nresolution=2\n");
    // A child that exits at once and is then reaped gives a process id that is no longer running,
    // as a killed copy's would be.
    const pid_t exited = ::fork();
    ASSERT_GE(exited, 0);
    if (exited == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(exited, nullptr, 0), exited);
    // Temporary files carry the writer's process id followed by "-0.tmp".
    const std::string suffix = "." + std::to_string(exited) + "-0.tmp";
    const fs::path leftovers[] = {paths.ConfigFile.string() + suffix, paths.ScoreFile.string() + suffix};
    for (const fs::path& leftover : leftovers) WriteText(leftover.string(), "half a save");
    {
        // This process holds the save lock on the score folder, as another copy would while
        // saving, so RemoveInterruptedSaves leaves both files alone.
        SaveFolderLock saving(SaveFolderLock::Scope::Save);
        ASSERT_TRUE(saving.TryAcquire(paths.ScoreFile.parent_path())) << saving.Failure();
        RemoveInterruptedSaves(paths);
        for (const fs::path& leftover : leftovers) EXPECT_TRUE(fs::exists(leftover)) << leftover;
    }
    // The lock was released at the end of the block. Now both leftovers go, and the real
    // config.ini is untouched.
    RemoveInterruptedSaves(paths);
    for (const fs::path& leftover : leftovers) EXPECT_FALSE(fs::exists(leftover)) << leftover;
    EXPECT_EQ(ReadText(paths.ConfigFile.string()), "[screen]\nresolution=2\n");
}

TEST(CommandLineParse, OptionsAndErrors) {
    // argv[0] is the program name, so only the arguments after it are parsed.
    auto parse = [](std::initializer_list<const char*> args) {
        std::vector<const char*> argv{"wendry"};
        argv.insert(argv.end(), args);
        return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_FALSE(parse({}).ShowHelp);
    EXPECT_TRUE(parse({"--help"}).ShowHelp);
    EXPECT_TRUE(parse({"-h"}).ShowHelp);
    EXPECT_TRUE(parse({"--version"}).ShowVersion);
    EXPECT_EQ(parse({"--replay", "/tmp/a.wdj"}).ReplayFile, "/tmp/a.wdj");
    EXPECT_EQ(parse({"--replay=/tmp/b.wdj"}).ReplayFile, "/tmp/b.wdj");
    // A relative replay name is made absolute against the current folder.
    EXPECT_EQ(parse({"--replay", "c.wdj"}).ReplayFile, (fs::current_path() / "c.wdj").string());
    // Each of these throws UsageError: an unknown long or short option, --replay with no value or
    // an empty one, a bare word, and an unknown option even after --help.
    for (auto bad : {std::vector<const char*>{"--fullscreen"}, {"-x"}, {"--replay"}, {"--replay="}, {"game"},
                     {"--help", "--bogus"}}) {
        std::vector<const char*> argv{"wendry"};
        argv.insert(argv.end(), bad.begin(), bad.end());
        EXPECT_THROW(ParseCommandLine(static_cast<int>(argv.size()), argv.data()), UsageError) << bad.back();
    }
    // The help text begins with the usage line, and the version text begins with the game's name.
    EXPECT_EQ(HelpText().rfind(UsageLine(), 0), 0u);
    EXPECT_EQ(VersionText().rfind("Tirra Wendry ", 0), 0u);
}

// A shell can stay in a directory that has since been deleted: a relative replay name cannot be
// resolved there, and the parser says so instead of letting the system's exception end the program.
TEST(CommandLineParse, ARelativeReplayFromADeletedDirectoryIsAUsageError) {
    struct BackHome {  // the other tests run from the repository root, whatever happens here
        fs::path folder = fs::current_path();
        // An ASSERT failure returns from the test early; the destructor still goes back to the
        // starting folder.
        ~BackHome() { EXPECT_EQ(::chdir(folder.c_str()), 0); }
    } backHome;
    // The folder is entered and then removed, so the current folder no longer exists.
    const std::string gone = test::MakeTempFolder("wendry-gone");
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    struct Case {
        std::vector<const char*> args;
        const char* named;  // in the message; nullptr: parses
    } cases[] = {
        {{"--replay", "a.wdj"}, "a.wdj"},
        {{"--replay=sub/b.wdj"}, "sub/b.wdj"},
        {{"--replay", "/tmp/c.wdj"}, nullptr},
        {{"--help"}, nullptr},
    };
    // A relative name must throw a UsageError that names it. An absolute name and --help parse
    // normally, and any other exception fails the case.
    for (const Case& c : cases) {
        std::vector<const char*> argv{"wendry"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        try {
            const CommandLine line = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
            EXPECT_EQ(c.named, nullptr) << c.args.back() << " parsed";
            if (line.ReplayFile) EXPECT_EQ(*line.ReplayFile, "/tmp/c.wdj");
        } catch (const UsageError& error) {
            ASSERT_NE(c.named, nullptr) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
        } catch (const std::exception& error) {
            ADD_FAILURE() << c.args.back() << ": not a usage error: " << error.what();
        }
    }
}

}  // namespace
}  // namespace wendry
