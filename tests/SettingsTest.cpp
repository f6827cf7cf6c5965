// Reading config.ini into the settings globals and writing the four sound and music keys and the
// fullscreen switch back: the resolution codes, the key defaults for missing and unconvertible
// values, the file the program never creates at exit, the write-back that adds only what is
// missing and puts every value into the file in one replace, and files it must not replace.
// Saving at once: every setting round trips through a file whose other bytes all stay, a missing
// file is made, a replay never writes, and "Reset to defaults" is the shipped config.ini.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>

#include <unistd.h>

#include "app/GameJournal.h"
#include "app/ReplaySession.h"
#include "app/Settings.h"
#include "platform/base/FileSystem.h"
#include "platform/base/IniFile.h"
#include "platform/base/Number.h"
#include "platform/window/InputBindings.h"
#include "tests/support/ScopedGameFiles.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

using namespace std::string_literals;
using test::ReadText;
using test::TempDir;
using test::WriteText;

struct Loaded {
    uint16_t width, height;
    bool fullscreen, postEffects, sounds;
    float soundVolume;
    bool music;
    float musicVolume;
    std::string name;
    bool attract = true;
    uint32_t attractDelayMs = 30000;
};

void ResetGlobals() {
    WindowWidth = WindowHeight = 0;
    Resolution = 0;
    VSync = ReduceFlashing = false;
    Fullscreen = PostEffects = ShowFPS = SoundsEnabled = MusicEnabled = false;
    SoundVolume = MusicVolume = 0.0f;
    MusicName.clear();
    AttractMode = false;
    AttractDelayMs = 0;
    CurrentBindings = InputBindings{};
}

Loaded Snapshot() {
    return {WindowWidth, WindowHeight, Fullscreen, PostEffects, SoundsEnabled, SoundVolume, MusicEnabled, MusicVolume, MusicName,
            AttractMode, AttractDelayMs};
}

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        Number::SetDecimalSeparator('.');
        ResetGlobals();
    }
    std::string Path() const { return dir_.File("config.ini"); }
    TempDir dir_;
};

TEST_F(Settings, LoadTable) {
    struct Case { const char* name; std::string file; Loaded expected; };
    const Loaded defaults{640, 480, false, true, true, 0.8f, true, 1.0f, ""};
    auto with = [&](auto change) { Loaded l = defaults; change(l); return l; };
    const Case cases[] = {
        {"empty file: every key's default", "", defaults},
        {"resolution 2", "[screen]\nresolution=2\n", with([](Loaded& l) { l.width = 800; l.height = 600; })},
        {"resolution 0x2", "[screen]\nresolution=0x2\n", with([](Loaded& l) { l.width = 800; l.height = 600; })},
        {"resolution $2", "[screen]\nresolution=$2\n", with([](Loaded& l) { l.width = 800; l.height = 600; })},
        {"resolution 0", "[screen]\nresolution=0\n", with([](Loaded& l) { l.width = 1024; l.height = 768; })},
        {"resolution 3", "[screen]\nresolution=3\n", with([](Loaded& l) { l.width = 1024; l.height = 768; })},
        {"resolution 7", "[screen]\nresolution=7\n", with([](Loaded& l) { l.width = 3200; l.height = 2400; })},
        {"resolution beyond the table", "[screen]\nresolution=17\n", with([](Loaded& l) { l.width = 1024; l.height = 768; })},
        {"resolution -1", "[screen]\nresolution=-1\n", with([](Loaded& l) { l.width = 1024; l.height = 768; })},
        {"resolution not a number", "[screen]\nresolution=big\n", defaults},
        {"fullscreen 1", "[screen]\nfullscreen=1\n", with([](Loaded& l) { l.fullscreen = true; })},
        {"fullscreen 0", "[screen]\nfullscreen=0\n", defaults},
        {"fullscreen 2 is on", "[screen]\nfullscreen=2\n", with([](Loaded& l) { l.fullscreen = true; })},
        {"fullscreen yes is no integer", "[screen]\nfullscreen=yes\n", defaults},
        {"fullscreen in another section", "[graphics]\nfullscreen=1\n", defaults},
        {"postEffects false is no integer", "[graphics]\npostEffects=false\n", defaults},
        {"postEffects 0", "[graphics]\npostEffects=0\n", with([](Loaded& l) { l.postEffects = false; })},
        {"postEffects 5", "[graphics]\npostEffects=5\n", defaults},
        {"volume with a comma under a full-stop locale", "[sounds]\nvolume=0,5\n", defaults},
        {"volume 1.7 is not clamped", "[sounds]\nvolume=1.7\n", with([](Loaded& l) { l.soundVolume = 1.7f; })},
        {"negative volume is not clamped", "[music]\nvolume=-0.5\n", with([](Loaded& l) { l.musicVolume = -0.5f; })},
        {"volume beyond a single", "[music]\nvolume=1e300\n", defaults},
        {"attract 0", "[title]\nattract=0\n", with([](Loaded& l) { l.attract = false; })},
        {"attract 1", "[title]\nattract=1\n", defaults},
        {"attract elsewhere", "[screen]\nattract=0\n", defaults},
        {"attract delay 5 s", "[title]\nattractDelay=5\n", with([](Loaded& l) { l.attractDelayMs = 5000; })},
        {"attract delay an hour", "[title]\nattractDelay=3600\n", with([](Loaded& l) { l.attractDelayMs = 3600000; })},
        {"attract delay 0 is the default", "[title]\nattractDelay=0\n", defaults},
        {"attract delay beyond an hour", "[title]\nattractDelay=3601\n", defaults},
        {"attract delay negative", "[title]\nattractDelay=-5\n", defaults},
        {"attract delay not a number", "[title]\nattractDelay=soon\n", defaults},
        {"everything set, other case",
         "[SCREEN]\nRESOLUTION=2\nFullScreen=1\n[Graphics]\nPostEffects=0\n[SOUNDS]\nEnable=0\nVolume=0.25\n"
         "[Music]\nENABLE=0\nvolume=0.5\nName=theme.ogg\n",
         {800, 600, true, false, false, 0.25f, false, 0.5f, "theme.ogg"}},
        {"garbage with binary bytes and CRLF",
         "\x01\x02[sounds\r\n\0\0=\r\nenable=yes\r\n[music]\r\nname= a b \r\n"s,
         with([](Loaded& l) { l.name = "a b"; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGlobals();
        WriteText(Path(), c.file);
        LoadSettings(Path());
        const Loaded got = Snapshot();
        EXPECT_EQ(got.width, c.expected.width);
        EXPECT_EQ(got.height, c.expected.height);
        EXPECT_EQ(got.fullscreen, c.expected.fullscreen);
        EXPECT_EQ(got.postEffects, c.expected.postEffects);
        EXPECT_EQ(got.sounds, c.expected.sounds);
        EXPECT_EQ(got.soundVolume, c.expected.soundVolume);
        EXPECT_EQ(got.music, c.expected.music);
        EXPECT_EQ(got.musicVolume, c.expected.musicVolume);
        EXPECT_EQ(got.attract, c.expected.attract);
        EXPECT_EQ(got.attractDelayMs, c.expected.attractDelayMs);
        EXPECT_EQ(got.name, c.expected.name);
        EXPECT_FALSE(ShowFPS);
    }
}

TEST_F(Settings, MissingFileGivesTheLargeWindowAndStaysMissing) {
    LoadSettings(Path());
    EXPECT_EQ(Resolution, 3);
    EXPECT_TRUE(VSync);
    EXPECT_FALSE(ReduceFlashing);
    EXPECT_EQ(WindowWidth, 1024);
    EXPECT_EQ(WindowHeight, 768);
    EXPECT_FALSE(Fullscreen);
    EXPECT_FALSE(PostEffects);
    EXPECT_FALSE(SoundsEnabled);
    EXPECT_FALSE(MusicEnabled);
    EXPECT_EQ(SoundVolume, 0.0f);
    EXPECT_EQ(MusicVolume, 0.0f);
    EXPECT_EQ(MusicName, "");
    EXPECT_FALSE(AttractMode);
    EXPECT_EQ(AttractDelayMs, 30000u);
    SaveSettings(Path());
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

TEST_F(Settings, WriteBackAddsOnlyTheMissingWrittenKeys) {
    WriteText(Path(), "[sounds]\nenable=1\n");
    LoadSettings(Path());
    SaveSettings(Path());
    EXPECT_EQ(ReadText(Path()),
              "[sounds]\nenable=1\nvolume=0.800000011920929\n[music]\nenable=1\nvolume=1\n[screen]\nfullscreen=0\n"
              "[title]\nattract=1\n");

    // With a comma locale the same run writes the comma, and reads its own file back.
    Number::SetDecimalSeparator(',');
    WriteText(Path(), "[sounds]\r\nenable=1\r\n");
    ResetGlobals();
    LoadSettings(Path());
    SaveSettings(Path());
    EXPECT_EQ(ReadText(Path()), "[sounds]\r\nenable=1\r\nvolume=0,800000011920929\r\n[music]\r\nenable=1\r\nvolume=1\r\n"
                                "[screen]\r\nfullscreen=0\r\n[title]\r\nattract=1\r\n");
    ResetGlobals();
    LoadSettings(Path());
    EXPECT_EQ(SoundVolume, 0.8f);
}

TEST_F(Settings, WriteBackKeepsEveryOtherLine) {
    const std::string before =
        "# checkout settings\n[screen]\nresolution=2\n\n[graphics]\npostEffects=1\n\n"
        "[sounds]\nenable=1\nvolume=0.5\n\n[music]\nenable=1\nvolume=0.7\nname=theme.ogg\n";
    WriteText(Path(), before);
    LoadSettings(Path());
    // What the function keys change at run time; the post-effect switch is not written.
    PostEffects = false;
    SoundsEnabled = false;
    SoundVolume = 0.0f;
    MusicVolume = 1.0f;
    SaveSettings(Path());
    EXPECT_EQ(ReadText(Path()),
              "# checkout settings\n[screen]\nresolution=2\nfullscreen=0\n\n[graphics]\npostEffects=1\n\n"
              "[sounds]\nenable=0\nvolume=0\n\n[music]\nenable=1\nvolume=1\nname=theme.ogg\n[title]\nattract=1\n");

    // Alt+Enter during the next run: the switch is replaced where it stands, and read back.
    LoadSettings(Path());
    EXPECT_FALSE(Fullscreen);
    Fullscreen = true;
    SaveSettings(Path());
    EXPECT_EQ(ReadText(Path()),
              "# checkout settings\n[screen]\nresolution=2\nfullscreen=1\n\n[graphics]\npostEffects=1\n\n"
              "[sounds]\nenable=0\nvolume=0\n\n[music]\nenable=1\nvolume=1\nname=theme.ogg\n[title]\nattract=1\n");
    ResetGlobals();
    LoadSettings(Path());
    EXPECT_TRUE(Fullscreen);
    EXPECT_EQ(WindowWidth, 800);

    // Attract mode switched off by hand stays off, where it stands; the delay is only read.
    WriteText(Path(), "[title]\nattract=0\nattractDelay=7\n");
    LoadSettings(Path());
    EXPECT_FALSE(AttractMode);
    EXPECT_EQ(AttractDelayMs, 7000u);
    SaveSettings(Path());
    EXPECT_EQ(ReadText(Path()).substr(0, 33), "[title]\nattract=0\nattractDelay=7\n");
}

// A file that exists but cannot be read plays with the defaults and is never replaced by them.
TEST_F(Settings, UnreadableFileGivesDefaultsAndIsNotOverwritten) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    WriteText(Path(), "[screen]\nresolution=2\n[sounds]\nenable=1\n");
    std::filesystem::permissions(Path(), std::filesystem::perms::none);
    LoadSettings(Path());
    EXPECT_EQ(WindowWidth, 1024);
    EXPECT_FALSE(SoundsEnabled);
    SoundsEnabled = true;
    SaveSettings(Path());
    std::filesystem::permissions(Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(ReadText(Path()), "[screen]\nresolution=2\n[sounds]\nenable=1\n");
}

// A config.ini far larger than any settings file (megabytes of blank lines) is refused by name,
// the game plays with the defaults, and the file is kept, not replaced by them at exit.
TEST_F(Settings, AnOversizedFileGivesDefaultsIsNamedAndIsNotOverwritten) {
    const std::string text = "[screen]\nresolution=2\n[sounds]\nenable=1\n" + std::string(IniFile::MaxFileSize, '\n');
    WriteText(Path(), text);
    testing::internal::CaptureStderr();
    LoadSettings(Path());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(Path()), std::string::npos) << err;
    EXPECT_NE(err.find("too large"), std::string::npos) << err;
    EXPECT_EQ(WindowWidth, 1024);
    EXPECT_FALSE(SoundsEnabled);
    SoundsEnabled = true;
    SaveSettings(Path());
    EXPECT_TRUE(ReadText(Path()) == text) << "the file was replaced";
}

// The values written at exit reach the file in one replace: six replaces, one per key, left the
// file half updated when the game was killed between two of them.
TEST_F(Settings, WriteBackIsOneReplace) {
    WriteText(Path(), "[sounds]\nenable=1\n");
    LoadSettings(Path());
    SoundsEnabled = false;
    Fullscreen = true;
    int replaces = 0;
    SetAtomicWriteFault([&](AtomicWriteStep step) {
        replaces += step == AtomicWriteStep::Create;
        return 0;
    });
    SaveSettings(Path());
    SetAtomicWriteFault({});
    EXPECT_EQ(replaces, 1);
    EXPECT_EQ(ReadText(Path()),
              "[sounds]\nenable=0\nvolume=0.800000011920929\n[music]\nenable=1\nvolume=1\n[screen]\nfullscreen=1\n"
              "[title]\nattract=1\n");
}

TEST(ResolutionSizes, TableAndTheLargestThatFits) {
    struct Size { int32_t resolution; uint16_t width, height; };
    const Size sizes[] = {
        {1, 640, 480},    {2, 800, 600},     {3, 1024, 768},    {4, 1280, 960},   {5, 1920, 1440},
        {6, 2560, 1920},  {16, 8960, 6720},  {17, 1024, 768},   {0, 1024, 768},   {-1, 1024, 768},
        {INT32_MIN, 1024, 768}, {INT32_MAX, 1024, 768}, {1000, 1024, 768},
    };
    for (const Size& c : sizes) {
        const WindowSize size = ResolutionSize(c.resolution);
        EXPECT_EQ(size.width, c.width) << c.resolution;
        EXPECT_EQ(size.height, c.height) << c.resolution;
    }
    struct Display { int width, height; int32_t largest; };
    const Display displays[] = {
        {0, 0, 1},         {-5, -5, 1},       {320, 240, 1},      {639, 479, 1},      {640, 480, 1},
        {799, 600, 1},     {800, 600, 2},     {1023, 768, 2},     {1024, 767, 2},     {1024, 768, 3},
        {1280, 720, 2},    {1279, 960, 3},    {1280, 960, 4},     {1920, 1080, 4},    {1920, 1440, 5},
        {2560, 1440, 5},   {3840, 2160, 6},   {7680, 4320, 11},   {8960, 6720, 16},   {INT32_MAX, INT32_MAX, 16},
        {INT32_MAX, 480, 1}, {640, INT32_MAX, 1},
    };
    for (const Display& c : displays)
        EXPECT_EQ(LargestResolution(c.width, c.height), c.largest) << c.width << " x " << c.height;
}

// Every setting a player changes, set to something other than what the file says.
void ChangeEverySetting() {
    Resolution = 5;
    Fullscreen = true;
    VSync = false;
    PostEffects = false;
    ReduceFlashing = true;
    SoundsEnabled = false;
    SoundVolume = 0.3f;
    MusicEnabled = false;
    MusicVolume = 0.1f;
    AttractMode = false;
    ShowFPS = true;
    CurrentBindings.BindKey(Action::Fire, 44);    // Space
    CurrentBindings.BindButton(Action::Fire, 0);  // a
}

// The player's own file, as an editor on Windows leaves it: a byte-order mark, CRLF lines,
// comments, keys and sections the game does not know, and a last line without its line end.
const std::string PlayersFile =
    "\xEF\xBB\xBF; my settings\r\n[screen]\r\nresolution=2\r\nfullscreen=0\r\nvsync=1\r\nshowFps=0\r\n; a note\r\n"
    "monitor=left\r\n\r\n[graphics]\r\npostEffects=1\r\nreduceFlashing=0\r\n\r\n[mods]\r\nstars=many\r\n\r\n"
    "[sounds]\r\nenable=1\r\nvolume=0.5\r\n\r\n[music]\r\nenable=1\r\nvolume=0.7\r\nname=theme.ogg\r\n\r\n"
    "[title]\r\nattract=1\r\nattractDelay=12\r\n\r\n[controls]\r\nleft=Left\r\nright=Right\r\nfire=Left Ctrl\r\n"
    "pause=P\r\npadLeft=dpleft\r\npadRight=dpright\r\npadFire=x\r\npadPause=start";

TEST_F(Settings, EverySettingRoundTripsAndEveryOtherByteStays) {
    const test::ScopedGameFiles files(dir_.Path());
    ASSERT_EQ(SettingsFileName, Path());
    WriteText(Path(), PlayersFile);
    LoadSettings(Path());
    EXPECT_EQ(Resolution, 2);
    ChangeEverySetting();
    SaveSettingsNow();
    EXPECT_EQ(ReadText(Path()),
              "\xEF\xBB\xBF; my settings\r\n[screen]\r\nresolution=5\r\nfullscreen=1\r\nvsync=0\r\nshowFps=1\r\n; a note\r\n"
              "monitor=left\r\n\r\n[graphics]\r\npostEffects=0\r\nreduceFlashing=1\r\n\r\n[mods]\r\nstars=many\r\n\r\n"
              "[sounds]\r\nenable=0\r\nvolume=0.300000011920929\r\n\r\n[music]\r\nenable=0\r\n"
              "volume=0.100000001490116\r\nname=theme.ogg\r\n\r\n[title]\r\nattract=0\r\nattractDelay=12\r\n\r\n"
              "[controls]\r\nleft=Left\r\nright=Right\r\nfire=Space\r\npause=P\r\npadLeft=dpleft\r\npadRight=dpright\r\n"
              "padFire=a\r\npadPause=start");
    ResetGlobals();
    LoadSettings(Path());
    EXPECT_EQ(Resolution, 5);
    EXPECT_EQ(WindowWidth, 1920);
    EXPECT_EQ(WindowHeight, 1440);
    EXPECT_TRUE(Fullscreen);
    EXPECT_FALSE(VSync);
    EXPECT_FALSE(PostEffects);
    EXPECT_TRUE(ReduceFlashing);
    EXPECT_FALSE(SoundsEnabled);
    EXPECT_EQ(SoundVolume, 0.3f);
    EXPECT_FALSE(MusicEnabled);
    EXPECT_EQ(MusicVolume, 0.1f);
    EXPECT_FALSE(AttractMode);
    EXPECT_EQ(MusicName, "theme.ogg");
    EXPECT_EQ(AttractDelayMs, 12000u);
    EXPECT_TRUE(ShowFPS);
    EXPECT_EQ(CurrentBindings.key[int(Action::Fire)], 44);
    EXPECT_EQ(CurrentBindings.button[int(Action::Fire)], 0);

    // Saved back unchanged, the file is what it was before the change, byte for byte.
    Resolution = 2;
    Fullscreen = false;
    VSync = PostEffects = SoundsEnabled = MusicEnabled = AttractMode = true;
    ReduceFlashing = ShowFPS = false;
    SoundVolume = 0.5f;
    MusicVolume = 0.7f;
    CurrentBindings.BindKey(Action::Fire, 224);   // Left Ctrl
    CurrentBindings.BindButton(Action::Fire, 2);  // x
    SaveSettingsNow();
    // Only the music volume's text differs: 0.7 is written as the single it became.
    std::string expected = PlayersFile;
    expected.replace(expected.find("volume=0.7"), 10, "volume=0.699999988079071");
    EXPECT_EQ(ReadText(Path()), expected);
}

// Saving at once makes a missing file, every key in it, in one replace; a replay, a demo and a
// file that could not be read are never written; a failed write is one line naming the file.
TEST_F(Settings, SaveAtOnceMakesTheFileUnlessThisRunMustNotWrite) {
    const test::ScopedGameFiles files(dir_.Path());
    ASSERT_EQ(SettingsFileName, Path());
    LoadSettings(Path());
    UseDefaultSettings();
    int replaces = 0;
    SetAtomicWriteFault([&](AtomicWriteStep step) {
        replaces += step == AtomicWriteStep::Create;
        return 0;
    });
    SaveSettingsNow();
    SetAtomicWriteFault({});
    EXPECT_EQ(replaces, 1);
    EXPECT_EQ(ReadText(Path()),
              "[screen]\nresolution=1\nfullscreen=0\nvsync=1\nshowFps=0\n[graphics]\npostEffects=1\nreduceFlashing=0\n"
              "[sounds]\nenable=1\nvolume=0.800000011920929\n[music]\nenable=1\nvolume=1\n[title]\nattract=1\n"
              "[controls]\nleft=Left\nright=Right\nfire=Space\npause=P\npadLeft=dpleft\npadRight=dpright\npadFire=a\n"
              "padPause=start\n");

    // A replay changes the viewer's settings (F2..F9) but never the file.
    const InputJournal journal;
    WriteText(Path(), "; the player's own\n");
    CurrentReplay.Begin(ReplaySession::Kind::Replay, journal, "test.wdj", ReplaySession::End::Hold);
    ASSERT_TRUE(ReplayMode());
    ChangeEverySetting();
    SaveSettingsNow();
    CurrentReplay.Clear();
    EXPECT_EQ(ReadText(Path()), "; the player's own\n");
    std::filesystem::remove(Path());
    CurrentReplay.Begin(ReplaySession::Kind::Replay, journal, "test.wdj", ReplaySession::End::Hold);
    SaveSettingsNow();
    CurrentReplay.Clear();
    EXPECT_FALSE(std::filesystem::exists(Path()));

    // A file too large to be a settings file was not read: it is kept.
    const std::string oversized = "[sounds]\nenable=1\n" + std::string(IniFile::MaxFileSize, '\n');
    WriteText(Path(), oversized);
    testing::internal::CaptureStderr();
    LoadSettings(Path());
    testing::internal::GetCapturedStderr();
    ChangeEverySetting();
    SaveSettingsNow();
    EXPECT_TRUE(ReadText(Path()) == oversized) << "the file was replaced";

    // A folder that is gone: one line naming the file, and the setting stays as changed.
    SettingsFileName = dir_.File("gone/config.ini");
    LoadSettings(SettingsFileName);
    VSync = false;
    testing::internal::CaptureStderr();
    SaveSettingsNow();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("gone"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_FALSE(VSync);
}

// "Reset to defaults" gives what a fresh install plays with: the shipped config.ini, which is
// also what an empty file gives. The keys edited in the file only stay as they were.
TEST_F(Settings, DefaultsAreTheShippedFile) {
    WriteText(Path(), "[music]\nname=mine.ogg\n[title]\nattractDelay=9\n");
    LoadSettings(Path());
    ChangeEverySetting();
    ShowFPS = true;
    UseDefaultSettings();
    const Loaded defaults = Snapshot();
    const int32_t resolution = Resolution;
    const bool vsync = VSync, reduceFlashing = ReduceFlashing;
    EXPECT_EQ(MusicName, "mine.ogg");
    EXPECT_EQ(AttractDelayMs, 9000u);
    EXPECT_FALSE(ShowFPS);

    // The repository's config.ini is the one every package ships.
    ResetGlobals();
    LoadSettings("config.ini");
    const Loaded shipped = Snapshot();
    EXPECT_EQ(Resolution, resolution);
    EXPECT_EQ(VSync, vsync);
    EXPECT_EQ(ReduceFlashing, reduceFlashing);
    EXPECT_EQ(shipped.width, defaults.width);
    EXPECT_EQ(shipped.height, defaults.height);
    EXPECT_EQ(shipped.fullscreen, defaults.fullscreen);
    EXPECT_EQ(shipped.postEffects, defaults.postEffects);
    EXPECT_EQ(shipped.sounds, defaults.sounds);
    EXPECT_EQ(shipped.soundVolume, defaults.soundVolume);
    EXPECT_EQ(shipped.music, defaults.music);
    EXPECT_EQ(shipped.musicVolume, defaults.musicVolume);
    EXPECT_EQ(shipped.attract, defaults.attract);
    EXPECT_EQ(shipped.attractDelayMs, 30000u);

    // An installed copy resets to the file it ships (the page's has 1024 x 768); one that cannot
    // be read gives every key's default, as a portable copy does.
    struct Case { const char* name; std::string shippedFile; int32_t resolution; bool postEffects; };
    const Case cases[] = {
        {"installed", "[screen]\nresolution=3\n[graphics]\npostEffects=0\n", 3, false},
        {"oversized", "[screen]\nresolution=3\n" + std::string(IniFile::MaxFileSize, '\n'), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string installed = dir_.File("installed.ini");
        WriteText(installed, c.shippedFile);
        DefaultSettingsFileName = installed;
        ChangeEverySetting();
        testing::internal::CaptureStderr();
        UseDefaultSettings();
        testing::internal::GetCapturedStderr();
        DefaultSettingsFileName.clear();
        EXPECT_EQ(Resolution, c.resolution);
        EXPECT_EQ(WindowWidth, ResolutionSize(c.resolution).width);
        EXPECT_EQ(PostEffects, c.postEffects);
        EXPECT_TRUE(SoundsEnabled);
    }
}

}  // namespace
}  // namespace wendry
