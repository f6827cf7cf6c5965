// The settings keys, their defaults, the resolution table, and the two writers: the one at exit
// (four sound and music keys, fullscreen, attract mode) and the one at once (every key).
#include "app/Settings.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>

#include "app/AttractMode.h"
#include "app/ControlSettings.h"
#include "app/GameJournal.h"
#include "app/MainProgram.h"
#include "engine/TirraRender.h"
#include "platform/base/FileStream.h"
#include "platform/base/IniFile.h"

namespace wendry {

std::string SettingsFileName = "config.ini";
std::string DefaultSettingsFileName;

namespace {

// The file LoadSettings could not read: neither writer touches it, so a settings file that was
// only unreadable for a moment is not replaced by the defaults.
std::string unreadableFile;

// A volume that does not fit a single (1e300) is as unusable as text: the key's default.
float ReadSingle(const IniFile& ini, const char* section, const char* key, double fallback) {
    const double value = ini.ReadFloat(section, key, fallback);
    return static_cast<float>(std::fabs(value) <= FLT_MAX ? value : fallback);
}

constexpr int32_t DefaultAttractDelay = 30;
// What an unknown [screen] resolution (0, negative, beyond the table) gives: the 1024 x 768
// window older versions gave every number but 1 and 2.
constexpr int32_t UnknownResolution = 3;

void UseResolution(int32_t resolution) {
    Resolution = resolution >= 1 && resolution <= MaxResolution ? resolution : UnknownResolution;
    const WindowSize size = ResolutionSize(Resolution);
    WindowWidth = size.width;
    WindowHeight = size.height;
}

// No file (or none that could be read): what the game always gave, a 1024 x 768 window with
// everything else at zero, but vsync on as everywhere else. A fresh install never gets here: its
// config.ini is made from the shipped one (app/GamePaths.h).
void UseMissingFileSettings() {
    UseResolution(UnknownResolution);
    VSync = true;
    ShowFPS = false;
    ReduceFlashing = false;
    AttractMode = false;
    AttractDelayMs = DefaultAttractDelay * 1000;
    CurrentBindings = InputBindings::Defaults();
}

// Every key, each missing one at its default. The defaults are the values of the shipped
// config.ini, so an empty file plays as a fresh install does (UseDefaultSettings relies on it).
void ReadSettings(const IniFile& ini) {
    UseResolution(ini.ReadInteger("screen", "resolution", 1));
    Fullscreen = ini.ReadBool("screen", "fullscreen", false);
    VSync = ini.ReadBool("screen", "vsync", true);
    ShowFPS = ini.ReadBool("screen", "showFps", false);
    PostEffects = ini.ReadBool("graphics", "postEffects", true);
    ReduceFlashing = ini.ReadBool("graphics", "reduceFlashing", false);
    SoundsEnabled = ini.ReadBool("sounds", "enable", true);
    // Rounded to the nearest single: the default 0.8 becomes 0.800000011920929. No clamping.
    SoundVolume = ReadSingle(ini, "sounds", "volume", 0.8);
    MusicEnabled = ini.ReadBool("music", "enable", true);
    MusicVolume = ReadSingle(ini, "music", "volume", 1.0);
    MusicName = ini.ReadString("music", "name", "");
    AttractMode = ini.ReadBool("title", "attract", true);
    // Whole seconds, from one to an hour; anything else is the default half a minute.
    const int32_t delay = ini.ReadInteger("title", "attractDelay", DefaultAttractDelay);
    AttractDelayMs = static_cast<uint32_t>(delay >= 1 && delay <= 3600 ? delay : DefaultAttractDelay) * 1000;
    CurrentBindings = InputBindings::Defaults();
    ReadControls(ini, CurrentBindings);
}

// The keys a player changes while playing, in the order a fresh file shows them. [music] name
// and [title] attractDelay are edited in the file only and never written.
void WriteEverySetting(IniFile& ini) {
    ini.WriteInteger("screen", "resolution", Resolution);
    ini.WriteBool("screen", "fullscreen", Fullscreen);
    ini.WriteBool("screen", "vsync", VSync);
    ini.WriteBool("screen", "showFps", ShowFPS);
    ini.WriteBool("graphics", "postEffects", PostEffects);
    ini.WriteBool("graphics", "reduceFlashing", ReduceFlashing);
    ini.WriteBool("sounds", "enable", SoundsEnabled);
    ini.WriteFloat("sounds", "volume", static_cast<double>(SoundVolume));
    ini.WriteBool("music", "enable", MusicEnabled);
    ini.WriteFloat("music", "volume", static_cast<double>(MusicVolume));
    ini.WriteBool("title", "attract", AttractMode);
    WriteControls(ini, CurrentBindings);
}

}  // namespace

WindowSize ResolutionSize(int32_t resolution) {
    if (resolution == 1) return {640, 480};
    if (resolution == 2) return {800, 600};
    if (resolution < 4 || resolution > MaxResolution) return {1024, 768};
    const int32_t times = resolution - 2;
    return {static_cast<uint16_t>(640 * times), static_cast<uint16_t>(480 * times)};
}

int32_t LargestResolution(int displayWidth, int displayHeight) {
    // Sizes do not grow with the number at 2..3 alone (800 x 600 then 1024 x 768); every size
    // is tried, so the table's order never matters.
    int32_t largest = 1;
    uint32_t largestArea = 0;
    for (int32_t r = 1; r <= MaxResolution; ++r) {
        const WindowSize size = ResolutionSize(r);
        const uint32_t area = uint32_t(size.width) * size.height;
        if (size.width <= displayWidth && size.height <= displayHeight && area > largestArea) {
            largest = r;
            largestArea = area;
        }
    }
    return largest;
}

void LoadSettings(const std::string& FileName) {
    unreadableFile.clear();
    if (!FileExists(FileName)) return UseMissingFileSettings();
    std::optional<IniFile> file;
    try {
        file.emplace(FileName);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Settings not read, playing with the defaults: %s\n", error.what());
        unreadableFile = FileName;
        return UseMissingFileSettings();
    }
    ReadSettings(*file);
}

void UseDefaultSettings() {
    // The file-only keys stay: the writers leave them in the file, so resetting them here would
    // last only until the next start.
    const std::string musicName = MusicName;
    const uint32_t attractDelayMs = AttractDelayMs;
    std::optional<IniFile> shipped;
    if (!DefaultSettingsFileName.empty() && FileExists(DefaultSettingsFileName)) {
        try {
            shipped.emplace(DefaultSettingsFileName);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Default settings not read, using every key's default: %s\n", error.what());
        }
    }
    ReadSettings(shipped ? *shipped : IniFile::FromText(""));
    MusicName = musicName;
    AttractDelayMs = attractDelayMs;
}

void SaveSettings(const std::string& FileName) {
    // At exit the program updates its settings file, never creates one: a change made while
    // playing has made it already (SaveSettingsNow).
    if (!FileExists(FileName) || FileName == unreadableFile) return;
    IniFile ini(FileName);
    // All in one replace: a kill in between must not leave the file half updated.
    ini.DeferWrites();
    ini.WriteBool("sounds", "enable", SoundsEnabled);
    ini.WriteFloat("sounds", "volume", static_cast<double>(SoundVolume));
    ini.WriteBool("music", "enable", MusicEnabled);
    ini.WriteFloat("music", "volume", static_cast<double>(MusicVolume));
    ini.WriteBool("screen", "fullscreen", Fullscreen);
    ini.WriteBool("title", "attract", AttractMode);
    ini.UpdateFile();
}

void SaveSettingsNow() {
    // A replay and a demo show another run's game: the player's file is not theirs to change.
    if (ReplayMode() || DemoPlaying() || SettingsFileName == unreadableFile) return;
    try {
        // Read again: lines edited by hand since the start are kept. A missing file is made
        // here; its folder exists (app/GamePaths.h, PrepareGameFiles).
        IniFile ini(SettingsFileName);
        ini.DeferWrites();
        WriteEverySetting(ini);
        ini.UpdateFile();
    } catch (const std::exception& error) {
        // The setting stays applied for this run; the file says why it was not kept.
        std::fprintf(stderr, "Settings not saved: %s\n", error.what());
    }
}

void ApplyWindowSize() {
    const WindowSize size = ResolutionSize(Resolution);
    WindowWidth = size.width;
    WindowHeight = size.height;
    if (!App || !App->Handle) return;
    Window& window = *App->Handle;
    // The window's own size first: leaving fullscreen returns to it.
    window.SetSize(WindowWidth, WindowHeight);
    window.SetFullscreen(Fullscreen);
    Fullscreen = window.Fullscreen();  // what the window did, also when the switch was refused
}

void ApplyVSync() {
    if (Render) Render->SetVSync(VSync);
}

}  // namespace wendry
