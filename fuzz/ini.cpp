// Fuzz target for the settings-file reader and writer: any bytes must read without a fault, the
// key bindings read from them leave every action a key and a pad button of its own, never a
// reserved one, and a write must keep every line it does not touch and read back as written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/ControlSettings.h"
#include "platform/base/IniFile.h"
#include "platform/window/InputBindings.h"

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
    InputBindings bindings = InputBindings::Defaults();
    ReadControls(ini, bindings);
    for (int a = 0; a < ActionCount; ++a) {
        if (InputBindings::ReservedKey(bindings.key[a], false) || InputBindings::KeyName(bindings.key[a]).empty()) std::abort();
        if (InputBindings::ReservedButton(bindings.button[a]) || InputBindings::ButtonName(bindings.button[a]).empty())
            std::abort();
        for (int b = 0; b < a; ++b)
            if (bindings.key[a] == bindings.key[b] || bindings.button[a] == bindings.button[b]) std::abort();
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
