// The settings keys, their defaults and the resolution table.
#include "app/Settings.h"

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/base/FileStream.h"
#include "platform/base/IniFile.h"

namespace wendry {
namespace {

std::string directoryOverride;

// A volume that does not fit a single (1e300) is as unusable as text: the key's default.
float ReadSingle(const IniFile& ini, const char* section, const char* key, double fallback) {
    const double value = ini.ReadFloat(section, key, fallback);
    return static_cast<float>(std::fabs(value) <= FLT_MAX ? value : fallback);
}

std::string ExecutableDirectory() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty()) return ".";
    return exe.parent_path().string();
}

}  // namespace

void SetSettingsDirectory(const std::string& directory) { directoryOverride = directory; }

std::string SettingsPath(const std::string& FileName) {
    const std::string directory = directoryOverride.empty() ? ExecutableDirectory() : directoryOverride;
    return (std::filesystem::path(directory) / FileName).string();
}

void LoadSettings(const std::string& FileName) {
    const std::string path = SettingsPath(FileName);
    if (!FileExists(path)) {
        WindowWidth = 1024;
        WindowHeight = 768;
        return;
    }
    const IniFile ini(path);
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
}

void SaveSettings(const std::string& FileName) {
    const std::string path = SettingsPath(FileName);
    if (!FileExists(path)) return;  // the program updates its settings file, never creates one
    IniFile ini(path);
    ini.WriteBool("sounds", "enable", SoundsEnabled);
    ini.WriteFloat("sounds", "volume", static_cast<double>(SoundVolume));
    ini.WriteBool("music", "enable", MusicEnabled);
    ini.WriteFloat("music", "volume", static_cast<double>(MusicVolume));
    ini.WriteBool("screen", "fullscreen", Fullscreen);
}

}  // namespace wendry
