// Reading config.ini into the settings globals and writing the four sound and music keys and the
// fullscreen switch back: the resolution codes, the key defaults for missing and unconvertible
// values, the file the program never creates, the write-back that adds only what is missing and
// puts every value into the file in one replace, and files it must not replace.
#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "app/Settings.h"
#include "platform/base/FileSystem.h"
#include "platform/base/IniFile.h"
#include "platform/base/Number.h"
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
    Fullscreen = PostEffects = ShowFPS = SoundsEnabled = MusicEnabled = false;
    SoundVolume = MusicVolume = 0.0f;
    MusicName.clear();
    AttractMode = false;
    AttractDelayMs = 0;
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
        {"resolution 7", "[screen]\nresolution=7\n", with([](Loaded& l) { l.width = 1024; l.height = 768; })},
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

}  // namespace
}  // namespace wendry
