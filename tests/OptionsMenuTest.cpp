// The options menu as a table: a row, the keys pressed on it, and the setting and effects that
// follow, including the ends of every value; then held keys, the reset question and binding.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/OptionsMenu.h"
#include "app/Settings.h"
#include "game/Settings.h"
#include "platform/window/KeyCodes.h"

namespace wendry {
namespace {

using Row = OptionsMenu::Row;

// SDL's scancodes and controller buttons, as the platform reports them.
constexpr uint16_t ScanSpace = 44, ScanLeft = 80, ScanF5 = 62, ScanEscape = 41, ScanLeftCtrl = 224, ScanReturn = 40;
// A controller button id; the binding test passes it with fromPad true, so it must land in
// CurrentBindings.button, not in key.
constexpr uint16_t PadX = 2;

// Records each effect by name in call order, so a case can compare the whole list, "save"
// included. ToggleFullscreen also flips the global Fullscreen: the table's fullscreen cases expect
// it true after one press from false, so the menu leaves that flip to this call.
struct CountingEffects final : OptionsEffects {
    std::vector<std::string> calls;
    void ToggleFullscreen() override {
        Fullscreen = !Fullscreen;
        calls.push_back("fullscreen");
    }
    void WindowSizeChanged() override { calls.push_back("size"); }
    void VSyncChanged() override { calls.push_back("vsync"); }
    void SoundChanged() override { calls.push_back("sound"); }
    void MusicChanged() override { calls.push_back("music"); }
    void ResetToDefaults() override { calls.push_back("reset"); }
    void Save() override { calls.push_back("save"); }
};

// The menu reads and writes global settings and bindings, so every test starts by putting them
// back into one known state.
class MenuOfOptions : public testing::Test {
protected:
    // The table test also calls this by hand before each case, so it has to restore every global a
    // case touches and reopen the menu, which puts the selection back on Fullscreen. effects.calls
    // is not cleared here; Select clears it.
    void SetUp() override {
        Fullscreen = false;
        // One below the layout's four sizes: "size up" reaches 4, and a second step would stop
        // there.
        Resolution = 3;
        VSync = PostEffects = ReduceFlashing = SoundsEnabled = MusicEnabled = AttractMode = ShowFPS = false;
        // Halfway, so one step of 0.1 gives exactly 0.4 or 0.6 in the volume cases.
        SoundVolume = MusicVolume = 0.5f;
        CurrentBindings = InputBindings::Defaults();
        menu.Open(layout, keys);
    }
    // CurrentBindings is global, and the binding test leaves swapped keys in it.
    void TearDown() override { CurrentBindings = InputBindings::Defaults(); }

    // A press and release within one frame, then the frame.
    void Tap(uint8_t code) {
        // Only the release flag is set, with no down frame first. The menu clears the flags it
        // acts on; one it leaves alone stays set, as the F5 check in the binding test shows.
        keys.released[code] = 1;
        Frame();
    }
    // Each frame adds 16 ms to now, one 60 Hz frame. The repeat test sets now itself before
    // calling this.
    void Frame() { menu.Update(keys, now += 16, effects); }
    void Select(Row row) {
        // Tries at most RowCount steps down, so a hidden or unreachable row fails the assertion
        // instead of looping forever.
        for (int i = 0; i < OptionsMenu::RowCount && menu.Selected() != row; ++i) Tap(MenuDown);
        ASSERT_EQ(menu.Selected(), row);
        // Moving the selection must not count as an effect of the key under test.
        effects.calls.clear();
    }
    // A key or pad button goes down (the window procedure's record of it), then comes up.
    void PressPhysical(uint16_t id, bool fromPad, uint8_t code, bool alt = false) {
        // Bumping presses marks a new physical press even when the id repeats. The key is down for
        // one frame and released on the next, as a real press would be.
        keys.lastPress = {id, fromPad, alt};
        ++keys.presses;
        keys.down[code] = 1;
        Frame();
        keys.down[code] = 0;
        keys.released[code] = 1;
        Frame();
    }

    // Window sizes are shown, with 4 of them. The size cases stop at 4 and treat 9 as beyond the
    // display.
    OptionsMenu::Layout layout{true, 4};
    KeyTables keys;
    OptionsMenu menu;
    CountingEffects effects;
    uint32_t now = 1000;
};

// A case selects a row, sets the value under test, taps one key, then checks the setting, the
// exact effect calls, and that the menu is still open.
TEST_F(MenuOfOptions, EachRowChangesItsSettingAndStopsAtItsEnds) {
    struct Case {
        const char* name;
        Row row;
        std::function<void()> before;
        uint8_t key;
        std::function<bool()> after;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"fullscreen right", Row::Fullscreen, [] {}, MenuRight, [] { return Fullscreen; }, {"fullscreen", "save"}},
        {"fullscreen by accept", Row::Fullscreen, [] {}, MenuAccept, [] { return Fullscreen; }, {"fullscreen", "save"}},
        {"size up", Row::WindowSize, [] { Resolution = 3; }, MenuRight, [] { return Resolution == 4; }, {"size", "save"}},
        {"size at the largest", Row::WindowSize, [] { Resolution = 4; }, MenuRight, [] { return Resolution == 4; }, {}},
        {"size at the smallest", Row::WindowSize, [] { Resolution = 1; }, MenuLeft, [] { return Resolution == 1; }, {}},
        {"size beyond the display comes in", Row::WindowSize, [] { Resolution = 9; }, MenuLeft,
         [] { return Resolution == 4; }, {"size", "save"}},
        {"size beyond the display, right", Row::WindowSize, [] { Resolution = 9; }, MenuRight,
         [] { return Resolution == 9; }, {}},
        {"size has no accept", Row::WindowSize, [] {}, MenuAccept, [] { return Resolution == 3; }, {}},
        {"vsync", Row::VSync, [] {}, MenuLeft, [] { return VSync; }, {"vsync", "save"}},
        {"post effects", Row::PostEffects, [] {}, MenuAccept, [] { return PostEffects; }, {"save"}},
        {"reduce flashing", Row::ReduceFlashing, [] {}, MenuRight, [] { return ReduceFlashing; }, {"save"}},
        {"sounds", Row::SoundEffects, [] {}, MenuRight, [] { return SoundsEnabled; }, {"sound", "save"}},
        {"sound volume down", Row::SoundVolume, [] {}, MenuLeft, [] { return SoundVolume == 0.4f; }, {"sound", "save"}},
        {"sound volume at 0", Row::SoundVolume, [] { SoundVolume = 0; }, MenuLeft, [] { return SoundVolume == 0; }, {}},
        {"sound volume near 1", Row::SoundVolume, [] { SoundVolume = 0.95f; }, MenuRight, [] { return SoundVolume == 1; },
         {"sound", "save"}},
        {"music", Row::Music, [] {}, MenuAccept, [] { return MusicEnabled; }, {"music", "save"}},
        {"music volume at 1", Row::MusicVolume, [] { MusicVolume = 1; }, MenuRight, [] { return MusicVolume == 1; }, {}},
        {"music volume up", Row::MusicVolume, [] {}, MenuRight, [] { return MusicVolume == 0.6f; }, {"music", "save"}},
        {"attract", Row::AttractMode, [] {}, MenuLeft, [] { return AttractMode; }, {"save"}},
        {"frame rate", Row::ShowFps, [] {}, MenuRight, [] { return ShowFPS; }, {"save"}},
        {"controls change by accept only", Row::ControlFire, [] {}, MenuRight,
         [] { return CurrentBindings == InputBindings::Defaults(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case afresh, so a value one case leaves behind cannot hide another case's
        // result.
        SetUp();
        Select(c.row);
        c.before();
        Tap(c.key);
        EXPECT_TRUE(c.after());
        EXPECT_EQ(effects.calls, c.calls);
        EXPECT_TRUE(menu.IsOpen());
    }
}

// Up from the first row wraps to Reset, the last. With windowSizes turned off and the menu
// reopened, Down skips from Fullscreen straight to VSync.
TEST_F(MenuOfOptions, RowsWrapAndSkipWhatThePlatformHasNot) {
    Tap(MenuUp);
    EXPECT_EQ(menu.Selected(), Row::Reset);
    Tap(MenuDown);
    EXPECT_EQ(menu.Selected(), Row::Fullscreen);
    Tap(MenuDown);
    EXPECT_EQ(menu.Selected(), Row::WindowSize);

    layout.windowSizes = false;
    menu.Open(layout, keys);
    EXPECT_FALSE(menu.Visible(Row::WindowSize));
    Tap(MenuDown);
    EXPECT_EQ(menu.Selected(), Row::VSync);
    Tap(MenuUp);
    EXPECT_EQ(menu.Selected(), Row::Fullscreen);
}

// Only down is set, never released, so the key counts as held. at(ms) sets now to start + ms - 16,
// and Frame's +16 then lands exactly ms after the first frame. For example, at(0) runs the frame
// at start itself.
TEST_F(MenuOfOptions, HeldArrowsRepeatAfterADelay) {
    keys.down[MenuDown] = 1;
    const uint32_t start = now;
    const auto at = [&](uint32_t ms) {
        now = start + ms - 16;
        Frame();
        return menu.Selected();
    };
    EXPECT_EQ(at(0), Row::WindowSize);  // the press itself
    EXPECT_EQ(at(OptionsMenu::RepeatDelayMs - 1), Row::WindowSize);
    EXPECT_EQ(at(OptionsMenu::RepeatDelayMs), Row::VSync);
    EXPECT_EQ(at(OptionsMenu::RepeatDelayMs + OptionsMenu::RepeatIntervalMs - 1), Row::VSync);
    EXPECT_EQ(at(OptionsMenu::RepeatDelayMs + OptionsMenu::RepeatIntervalMs), Row::PostEffects);
    // Once released, the key makes no step at the next interval boundary, even though that
    // boundary is reached.
    keys.down[MenuDown] = 0;
    keys.released[MenuDown] = 1;
    EXPECT_EQ(at(OptionsMenu::RepeatDelayMs + 2 * OptionsMenu::RepeatIntervalMs), Row::PostEffects);  // no extra step
}

// Reset needs two accepts in a row. Escape drops the question without closing the menu, and so
// does moving away. Only the second accept calls reset, then save.
TEST_F(MenuOfOptions, ResetAsksOnceAndBackLeaves) {
    Select(Row::Reset);
    Tap(MenuAccept);
    EXPECT_TRUE(menu.ConfirmingReset());
    EXPECT_TRUE(effects.calls.empty());
    Tap(VK_ESCAPE);  // drops the question, stays
    EXPECT_FALSE(menu.ConfirmingReset());
    EXPECT_TRUE(menu.IsOpen());
    Tap(MenuAccept);
    Tap(MenuDown);  // moving away drops it too
    Tap(MenuUp);
    Tap(MenuAccept);
    EXPECT_TRUE(effects.calls.empty());
    Tap(MenuAccept);
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"reset", "save"}));
    EXPECT_FALSE(menu.ConfirmingReset());

    Tap(VK_GAMEPAD_MENU);  // the pad's Start leaves as Escape does
    EXPECT_FALSE(menu.IsOpen());
}

TEST_F(MenuOfOptions, BindingTakesTheNextKeyOrButtonRefusesReservedAndCancelsOnEscape) {
    Select(Row::ControlFire);
    Tap(MenuAccept);
    ASSERT_EQ(menu.Binding(), Action::Fire);

    // F5 is refused with a notice, and binding stays active. Its release flag is left set for the
    // rest of the program.
    PressPhysical(ScanF5, false, VK_F5);
    EXPECT_EQ(menu.Notice(), "F5 is reserved");
    EXPECT_TRUE(keys.released[VK_F5]) << "left for the shell: F5 still turns the sound down";
    keys.released[VK_F5] = 0;
    // The same Return key with alt set is refused as Alt+Return.
    PressPhysical(ScanReturn, false, MenuAccept, true);
    EXPECT_EQ(menu.Notice(), "Alt+Return is reserved");
    ASSERT_EQ(menu.Binding(), Action::Fire);

    // The binding stores the scancode from lastPress, ScanLeftCtrl. The window code passed here
    // plays no part in the value stored.
    PressPhysical(ScanLeftCtrl, false, 0x11);
    EXPECT_FALSE(menu.Binding());
    EXPECT_EQ(CurrentBindings.key[int(Action::Fire)], ScanLeftCtrl);
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"save"}));
    // The key just bound does nothing else on the menu.
    EXPECT_EQ(menu.Selected(), Row::ControlFire);

    // A pad button binds the pad's side; a key another action has swaps.
    Tap(MenuAccept);
    // A pad press fills the button side of Fire and leaves the key side as it was.
    PressPhysical(PadX, true, VK_GAMEPAD_B);
    EXPECT_EQ(CurrentBindings.button[int(Action::Fire)], PadX);
    Tap(MenuAccept);
    // ScanLeft already belongs to Left, so the two actions swap: Fire takes ScanLeft, and Left
    // gets Fire's previous key.
    PressPhysical(ScanLeft, false, MenuLeft);
    EXPECT_EQ(CurrentBindings.key[int(Action::Fire)], ScanLeft);
    EXPECT_EQ(CurrentBindings.key[int(Action::Left)], ScanLeftCtrl);

    // Escape keeps the binding as it was.
    Tap(MenuAccept);
    const InputBindings before = CurrentBindings;
    // Escape cancels on its down frame. Its release on the next frame must not close the menu as
    // well.
    keys.lastPress = {ScanEscape, false, false};
    ++keys.presses;
    keys.down[VK_ESCAPE] = 1;
    Frame();
    EXPECT_FALSE(menu.Binding());
    EXPECT_EQ(CurrentBindings, before);
    keys.down[VK_ESCAPE] = 0;
    keys.released[VK_ESCAPE] = 1;
    Frame();
    EXPECT_TRUE(menu.IsOpen());  // its release does not leave the menu as well
    // Ties ScanSpace to the default Fire key, which the "Space  /  pad a" text below depends on.
    EXPECT_EQ(ScanSpace, InputBindings::Defaults().key[int(Action::Fire)]);
}

TEST_F(MenuOfOptions, ValuesAreShownWithoutSurprises) {
    // Value writes into this buffer and returns the text it holds.
    char text[64];
    SoundVolume = 0.8f;
    EXPECT_EQ(menu.Value(Row::SoundVolume, text), "80%");
    // A volume far out of range is shown as "1000%", not as a huge number.
    MusicVolume = 1e30f;  // from a hand-edited file
    EXPECT_EQ(menu.Value(Row::MusicVolume, text), "1000%");
    Resolution = 1;
    // Resolution 1 is the smallest size, shown as 640 x 480.
    EXPECT_EQ(menu.Value(Row::WindowSize, text), "640 x 480");
    EXPECT_EQ(menu.Value(Row::ControlFire, text), "Space  /  pad a");
    EXPECT_EQ(menu.Value(Row::Reset, text), "");
}

}  // namespace
}  // namespace wendry
