// The options menu's place in the program: when it opens, what a change does outside the menu,
// and how it looks.
#include "app/OptionsScreen.h"

#include <algorithm>
#include <string_view>

#include "app/GameJournal.h"
#include "app/MainProgram.h"
#include "app/ReplaySession.h"
#include "app/Settings.h"
#include "engine/TirraFont.h"
#include "game/Assets.h"
#include "game/Game.h"
#include "game/Screen.h"
#include "platform/window/FrameState.h"
#include "platform/window/Window.h"

namespace wendry {

// The one menu the program has, declared extern in OptionsScreen.h; PageStatus.cpp asks it whether
// it is open.
OptionsMenu Options;

namespace {

constexpr uint32_t HeadingColor = 0xFFFF0000;
constexpr uint32_t GroupColor = 0xFF00D8F8;
constexpr uint32_t RowColor = 0xFFEBEBEB;
constexpr uint32_t SelectedColor = 0xFFFFD040;
constexpr uint32_t NoticeColor = 0xFFFFD040;
constexpr uint32_t HintColor = 0x80FFFFFF;

// Labels start at LabelX and values end at ValueX, drawn right-aligned. Group headings sit 40 and
// the selection mark 26 to the left of LabelX.
constexpr float LabelX = 230;
constexpr float ValueX = 800;
constexpr float RowScale = 0.75f;
constexpr float LineHeight = 26;

// What a change does to the running program. A replay's changes stay inside the replay: the
// viewer's window and settings file are not the recorded player's.
class ProgramEffects final : public OptionsEffects {
public:
    // In a replay the viewer's window is left alone, and so Fullscreen is too, since switching the
    // window is what updates it.
    void ToggleFullscreen() override {
        if (!CurrentReplay.Active()) wendry::ToggleFullscreen(App->Handle);
    }
    void WindowSizeChanged() override {
        if (!CurrentReplay.Active()) ApplyWindowSize();
    }
    void VSyncChanged() override {
        if (!CurrentReplay.Active()) ApplyVSync();
    }
    void SoundChanged() override {
        if (Game) Game->PlaySound(SndShot1);
    }
    // The volume is applied before the stream plays, so it starts at the new level; turning music
    // off pauses the stream.
    void MusicChanged() override {
        if (MusicEnabled) {
            ApplyMusicVolume();
            PlayMusic();
        } else {
            PauseMusic();
        }
    }
    // UseDefaultSettings overwrites Fullscreen, so the old value is put back and the window is
    // switched only when the default differs; switching then sets Fullscreen. Example: fullscreen
    // on, default off: Fullscreen goes back to on, the toggle runs, and the window makes it off.
    void ResetToDefaults() override {
        const bool fullscreen = Fullscreen;
        UseDefaultSettings();  // the bindings too
        // The window says whether it is fullscreen: switch it, and it sets the setting.
        const bool wantFullscreen = Fullscreen;
        Fullscreen = fullscreen;
        if (wantFullscreen != fullscreen) ToggleFullscreen();
        WindowSizeChanged();
        VSyncChanged();
        MusicChanged();
    }
    void Save() override { SaveSettingsNow(); }
};

ProgramEffects Effects;

// Only on the title screen, or on the pause screen of a game not yet over.
bool ScreenOffersOptions() {
    if (!Game) return false;
    return Game->State == gsMenu || (Game->State == gsPlaying && Game->Paused && !Game->GameOver);
}

OptionsMenu::Layout ScreenLayout() {
    OptionsMenu::Layout layout;
    layout.windowSizes = Window::SizesOffered();
    int width = 0, height = 0;
    if (App && App->Handle) App->Handle->DisplaySize(width, height);
    // Without a display size the current Resolution stays in range, with 3 as the floor:
    // Resolution 5 gives 5, Resolution 1 gives 3.
    layout.largestResolution = width > 0 ? LargestResolution(width, height) : std::max<int32_t>(Resolution, 3);
    return layout;
}

}  // namespace

bool OptionsFrame() {
    if (Options.IsOpen()) {
        Options.Update(CurrentRun.keys, ElapsedMs, Effects);
        return true;
    }
    // The release is cleared before the screen is checked, so the options key let go where options
    // are not offered is dropped, not left set.
    if (!KeyReleased[MenuOptions]) return false;
    KeyReleased[MenuOptions] = 0;
    if (!ScreenOffersOptions()) return false;
    // Open is given the keys so that whatever is still held now does not count as a press in the
    // menu.
    Options.Open(ScreenLayout(), CurrentRun.keys);
    return true;
}

// Rows go down in Row order, skipping hidden ones. A heading is drawn when the group changes, and
// the ungrouped Reset row gets half a line of space instead. Example: the Video heading at y 96,
// Fullscreen at 124, the next row at 150.
void DrawOptions() {
    Font->TextOutCentered("Options", HeadingColor, ScreenCenterX, 24, 1.6f);
    float y = 96;
    OptionsMenu::Group group = OptionsMenu::Group::None;
    char value[64];
    for (int i = 0; i < OptionsMenu::RowCount; ++i) {
        const auto row = static_cast<OptionsMenu::Row>(i);
        if (!Options.Visible(row)) continue;
        if (OptionsMenu::GroupOf(row) != group) {
            group = OptionsMenu::GroupOf(row);
            if (group != OptionsMenu::Group::None) {
                Font->TextOut(OptionsMenu::GroupName(group), GroupColor, LabelX - 40, y, 0.8f);
                y += LineHeight + 2;
            } else {
                y += LineHeight / 2;
            }
        }
        const bool selected = row == Options.Selected();
        const uint32_t color = selected ? SelectedColor : RowColor;
        if (selected) Font->TextOut(">", SelectedColor, LabelX - 26, y, RowScale);
        Font->TextOut(OptionsMenu::Label(row), color, LabelX, y, RowScale);
        Font->TextOutAligned(Options.Value(row, value), color, ValueX, y, RowScale, taRight);
        y += LineHeight;
    }
    if (!Options.Notice().empty()) Font->TextOutCentered(Options.Notice(), NoticeColor, ScreenCenterX, 676, 0.75f);
    Font->TextOutCentered("Up, Down: choose   Left, Right: change   Enter: select   Esc: back", HintColor, ScreenCenterX, 718,
                          0.65f);
    Font->TextOutCentered("Pad: d-pad or stick, A to select, B to go back", HintColor, ScreenCenterX, 740, 0.6f);
}

}  // namespace wendry
