// [controls] of the settings file: names read into bindings, a bad name reported once and the
// action kept as it was, duplicates refused, and what WriteControls writes reading back exactly.
#include <gtest/gtest.h>

#include <string>

#include "app/ControlSettings.h"
#include "platform/base/IniFile.h"
#include "platform/window/InputBindings.h"
#include "tests/support/TempDir.h"

namespace wendry {
namespace {

// A name the lookup does not know yields -1.
int32_t Key(const char* name) { return InputBindings::KeyFromName(name).value_or(-1); }
int32_t Button(const char* name) { return InputBindings::ButtonFromName(name).value_or(-1); }

// keys and buttons are indexed by Action, in the order left, right, fire, pause, the same order as
// the ini keys listed in the second case.
struct Case {
    const char* name;
    const char* text;
    int32_t keys[ActionCount];
    int32_t buttons[ActionCount];
    const char* reported;  // what stderr must say (each part once), or "" for nothing
};

TEST(Controls, ReadsNamesAndReportsBadOnesOnceKeepingTheAction) {
    const int32_t L = Key("Left"), R = Key("Right"), Space = Key("Space"), P = Key("P");
    const int32_t DL = Button("dpleft"), DR = Button("dpright"), A = Button("a"), St = Button("start");
    // In the partial case the section and key names match regardless of case and spaces around '='
    // are ignored. Left takes Space, which was fire's default, so fire receives left's old key. In
    // the duplicate case right=A is refused and right keeps R.
    const Case cases[] = {
        {"no section: the defaults", "", {L, R, Space, P}, {DL, DR, A, St}, ""},
        {"all eight",
         "[controls]\nleft=A\nright=D\nfire=Left Ctrl\npause=Tab\n"
         "padLeft=leftshoulder\npadRight=rightshoulder\npadFire=x\npadPause=y\n",
         {Key("A"), Key("D"), Key("Left Ctrl"), Key("Tab")},
         {Button("leftshoulder"), Button("rightshoulder"), Button("x"), Button("y")},
         ""},
        {"some: the rest stay, swapping where a name was another's default", "[Controls]\nLEFT = space\n",
         {Space, R, L, P}, {DL, DR, A, St}, ""},
        {"unknown key name", "[controls]\nfire=Hyperspace\n", {L, R, Space, P}, {DL, DR, A, St},
         "[controls] fire = \"Hyperspace\""},
        {"reserved key", "[controls]\npause=Escape\n", {L, R, Space, P}, {DL, DR, A, St}, "pause = \"Escape\""},
        {"empty", "[controls]\nleft=\n", {L, R, Space, P}, {DL, DR, A, St}, "left = \"\""},
        {"reserved button", "[controls]\npadFire=b\n", {L, R, Space, P}, {DL, DR, A, St}, "padFire = \"b\""},
        {"a key name for a button", "[controls]\npadLeft=Space\n", {L, R, Space, P}, {DL, DR, A, St},
         "padLeft = \"Space\""},
        {"the earlier line wins a duplicate", "[controls]\nleft=A\nright=A\n", {Key("A"), R, Space, P},
         {DL, DR, A, St}, "right = \"A\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IniFile ini = IniFile::FromText(c.text);
        // The reader starts from the defaults, so any refused line leaves that action at its
        // default.
        InputBindings b = InputBindings::Defaults();
        testing::internal::CaptureStderr();
        ReadControls(ini, b);
        const std::string err = testing::internal::GetCapturedStderr();
        for (int a = 0; a < ActionCount; ++a) {
            EXPECT_EQ(b.key[a], c.keys[a]) << ActionName(Action(a));
            EXPECT_EQ(b.button[a], c.buttons[a]) << ActionName(Action(a));
        }
        if (*c.reported == 0) {
            EXPECT_EQ(err, "");
            continue;
        }
        // One line, naming the file (an in-memory one has no name), the key and the name.
        EXPECT_EQ(err.find(c.reported), err.rfind(c.reported)) << err;
        EXPECT_NE(err.find(c.reported), std::string::npos) << err;
        // The only newline is the last character, so everything is reported on one line.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        // With no file name the report starts with "settings: ", where a real file's report starts
        // with its path, as the next test checks.
        EXPECT_EQ(err.rfind("settings: ", 0), 0u) << err;
    }
}

TEST(Controls, ABadNameInAFileNamesTheFile) {
    test::TempDir dir;
    const std::string path = dir.File("config.ini");
    test::WriteText(path, "[controls]\nfire=Nope\npadPause=back\n");
    const IniFile ini(path);
    InputBindings b = InputBindings::Defaults();
    testing::internal::CaptureStderr();
    ReadControls(ini, b);
    const std::string err = testing::internal::GetCapturedStderr();
    // The first bad line is reported first, prefixed by the file's path.
    EXPECT_EQ(err.rfind(path + ": [controls] fire = \"Nope\"", 0), 0u) << err;
    // The second bad line gets its own report on a new line, with the same prefix.
    EXPECT_NE(err.find("\n" + path + ": [controls] padPause = \"back\""), std::string::npos) << err;
    // Both lines were refused, so nothing changed.
    EXPECT_EQ(b, InputBindings::Defaults());
    EXPECT_EQ(test::ReadText(path), "[controls]\nfire=Nope\npadPause=back\n") << "reading loses nothing";
}

TEST(Controls, WhatIsWrittenReadsBackExactly) {
    InputBindings b = InputBindings::Defaults();
    b.BindKey(Action::Fire, Key("'"));  // names an ini file might mangle
    b.BindKey(Action::Left, Key(";"));
    b.BindKey(Action::Pause, Key("Left Alt"), true);
    b.BindKey(Action::Right, Key("Keypad 6"));
    b.BindButton(Action::Fire, Button("rightstick"));
    // start is pause's default button, so pause takes left's former button.
    b.BindButton(Action::Left, Button("start"));  // swaps with pause
    IniFile ini = IniFile::FromText("[screen]\nfullscreen=1\n");
    // The ini already holds another section, and the check at the end shows WriteControls leaves
    // it in place.
    WriteControls(ini, b);
    const std::string text = ini.Text();
    // All eight keys are written, including those still at their defaults.
    for (const char* key : {"left", "right", "fire", "pause", "padLeft", "padRight", "padFire", "padPause"})
        EXPECT_NE(text.find(std::string(key) + "="), std::string::npos) << key << " in\n" << text;
    InputBindings read = InputBindings::Defaults();
    testing::internal::CaptureStderr();
    ReadControls(IniFile::FromText(text), read);
    // Text written by WriteControls must read back without a single report.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Equality of the whole bindings proves the write and read round trip loses nothing, even for
    // names such as ' and ;.
    EXPECT_EQ(read, b) << text;
    EXPECT_NE(text.find("[screen]\nfullscreen=1"), std::string::npos) << "the rest of the file stays";
}

}  // namespace
}  // namespace wendry
