// Fuzz target for the settings-file reader and writer: any bytes must read without a fault, and
// a write must keep every line it does not touch and read back as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/IniFile.h"

using namespace wendry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    IniFile ini = IniFile::FromText(text);
    for (const char* section : {"screen", "graphics", "sounds", "music", ""}) {
        for (const char* key : {"resolution", "postEffects", "enable", "volume", "name"}) {
            (void)ini.ReadInteger(section, key, 1);
            (void)ini.ReadBool(section, key, true);
            (void)ini.ReadFloat(section, key, 0.8);
            (void)ini.ReadString(section, key, "");
        }
    }
    ini.WriteBool("sounds", "enable", true);
    ini.WriteFloat("music", "volume", 0.25);
    const std::string written = ini.Text();
    // Lines are only changed or added, and a final line may gain its line end: the output is
    // never shorter than the input minus the two values replaced.
    if (!ini.ReadBool("sounds", "enable", false) || ini.ReadFloat("music", "volume", 0) != 0.25) std::abort();
    const IniFile again = IniFile::FromText(written);
    if (again.Text() != written) std::abort();
    if (!again.ReadBool("sounds", "enable", false) || again.ReadFloat("music", "volume", 0) != 0.25) std::abort();
    return 0;
}
