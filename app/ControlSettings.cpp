// [controls] of the settings file: names to bindings and back, and what a bad name costs (one
// line on stderr; the action keeps its binding).
#include "app/ControlSettings.h"

#include <cstdio>
#include <optional>
#include <string>

namespace wendry {
namespace {

constexpr std::string_view Section = "controls";
// These tables are indexed by action number, since ReadKind turns each index into Action(a). Their
// order must therefore follow the Action numbering.
constexpr std::string_view KeyNames[ActionCount] = {"left", "right", "fire", "pause"};
constexpr std::string_view ButtonNames[ActionCount] = {"padLeft", "padRight", "padFire", "padPause"};

// file, value, why and kept fill the message in that order. An IniFile without a name is reported
// as "settings". The string_views go through %.*s because they need not end in a null character.
void Report(const IniFile& ini, std::string_view key, const std::string& value, const char* why, Action action,
            std::string_view kept) {
    const std::string& file = ini.FileName();
    std::fprintf(stderr, "%s: [controls] %.*s = \"%s\": %s; %.*s stays on \"%.*s\"\n",
                 file.empty() ? "settings" : file.c_str(), int(key.size()), key.data(), value.c_str(), why,
                 int(ActionName(action).size()), ActionName(action).data(), int(kept.size()), kept.data());
}

// One kind of binding (keys or buttons), in the actions' order.
template <typename FromName, typename Name, typename Bind>
void ReadKind(const IniFile& ini, const std::string_view (&settingNames)[ActionCount], int32_t (&codes)[ActionCount],
              FromName fromName, Name name, Bind bind, const char* what) {
    // This records which actions this file has set. A duplicate is refused only against an earlier
    // line of the file, not against a binding the action had before reading.
    bool fromFile[ActionCount] = {};
    for (int a = 0; a < ActionCount; ++a) {
        const std::string_view key = settingNames[a];
        if (!ini.ValueExists(Section, key)) continue;
        const std::string value = ini.ReadString(Section, key, "");
        const std::optional<int32_t> code = fromName(value);
        if (!code) {
            // The name printed is the action's current binding, which this line leaves unchanged.
            Report(ini, key, value, what, Action(a), name(codes[a]));
            continue;
        }
        bool taken = false;
        // With fire = "Space" and then pause = "Space", at a=3 the check finds action 2 set from
        // the file with the same code, and pause is refused.
        for (int earlier = 0; earlier < a; ++earlier) taken |= fromFile[earlier] && codes[earlier] == *code;
        if (taken) {
            Report(ini, key, value, "already bound by an earlier line", Action(a), name(codes[a]));
            continue;
        }
        // codes refers to the array that bind changes. Later comparisons therefore see the values
        // as bound, not as read.
        bind(Action(a), *code);
        fromFile[a] = true;
    }
}

}  // namespace

// Keys and pad buttons are read as two separate passes. A key code is never compared with a button
// code.
void ReadControls(const IniFile& ini, InputBindings& into) {
    ReadKind(ini, KeyNames, into.key, InputBindings::KeyFromName, InputBindings::KeyName,
             [&](Action a, int32_t code) { into.BindKey(a, code); }, "not a key that can be bound");
    ReadKind(ini, ButtonNames, into.button, InputBindings::ButtonFromName, InputBindings::ButtonName,
             [&](Action a, int32_t code) { into.BindButton(a, code); }, "not a pad button that can be bound");
}

// All four actions of both kinds are written every time, including those still on their defaults.
void WriteControls(IniFile& ini, const InputBindings& b) {
    for (int a = 0; a < ActionCount; ++a) ini.WriteString(Section, KeyNames[a], InputBindings::KeyName(b.key[a]));
    for (int a = 0; a < ActionCount; ++a)
        ini.WriteString(Section, ButtonNames[a], InputBindings::ButtonName(b.button[a]));
}

}  // namespace wendry
