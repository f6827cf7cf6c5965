// The settings keys, their defaults and the resolution table.
#include "app/Settings.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <exception>
#include <optional>

#include "platform/base/FileStream.h"
#include "platform/base/IniFile.h"

namespace wendry {

std::string SettingsFileName = "config.ini";

namespace {

// The file LoadSettings could not read: SaveSettings leaves it alone, so a settings file that was
// only unreadable for a moment is not replaced by the defaults.
std::string unreadableFile;

// A volume that does not fit a single (1e300) is as unusable as text: the key's default.
float ReadSingle(const IniFile& ini, const char* section, const char* key, double fallback) {
    const double value = ini.ReadFloat(section, key, fallback);
    return static_cast<float>(std::fabs(value) <= FLT_MAX ? value : fallback);
}

constexpr int32_t DefaultAttractDelay = 30;

void UseDefaults() {
    WindowWidth = 1024;
    WindowHeight = 768;
    AttractMode = false;
    AttractDelayMs = DefaultAttractDelay * 1000;
}

}  // namespace

void LoadSettings(const std::string& FileName) {
    unreadableFile.clear();
    if (!FileExists(FileName)) return UseDefaults();
    std::optional<IniFile> file;
    try {
        file.emplace(FileName);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Settings not read, playing with the defaults: %s\n", error.what());
        unreadableFile = FileName;
        return UseDefaults();
    }
    const IniFile& ini = *file;
    switch (ini.ReadInteger("screen", "resolution", 1)) {
        case 1: WindowWidth = 640; WindowHeight = 480; break;
        case 2: WindowWidth = 800; WindowHeight = 600; break;
        default: WindowWidth = 1024; WindowHeight = 768; break;
    }
    Fullscreen = ini.ReadBool("screen", "fullscreen", false);
    PostEffects = ini.ReadBool("graphics", "postEffects", true);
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
}

void SaveSettings(const std::string& FileName) {
    // The program updates its settings file, never creates one.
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

}  // namespace wendry
