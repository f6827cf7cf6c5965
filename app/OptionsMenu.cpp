// The options menu's rules: moving between rows, changing values at their ends, binding
// controls, and the reset question.
#include "app/OptionsMenu.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/MainProgram.h"
#include "app/Settings.h"
#include "game/Settings.h"
#include "platform/window/KeyCodes.h"

namespace wendry {
namespace {

using Row = OptionsMenu::Row;

constexpr uint8_t DirectionCodes[] = {MenuUp, MenuDown, MenuLeft, MenuRight};

// True while any entry of the down table is set; Open and Update use it to hold the menu still
// until every key is let go.
bool AnyHeld(const KeyTables& keys) {
    for (uint8_t down : keys.down)
        if (down) return true;
    return false;
}

// The menu takes every release but the function keys': F2 to F9 still work on this screen (the
// shell reads them after the menu), and it shows what they changed.
void ClearReleases(KeyTables& keys) {
    // The range test relies on VK_F2 to VK_F9 being consecutive codes; every other entry of the
    // 256 is cleared.
    for (int key = 0; key < 256; ++key)
        if (key < VK_F2 || key > VK_F9) keys.released[key] = 0;
}

// Only the four control rows have an action; nullopt tells Activate, Value and Update's callers
// that the row is no binding row.
std::optional<Action> ActionOfRow(Row row) {
    switch (row) {
        case Row::ControlLeft: return Action::Left;
        case Row::ControlRight: return Action::Right;
        case Row::ControlFire: return Action::Fire;
        case Row::ControlPause: return Action::Pause;
        default: return std::nullopt;
    }
}

// Points at the global setting a row toggles; null for Fullscreen, the size, the volumes, the
// controls and Reset, none of which is a plain switch here.
bool* SwitchOfRow(Row row) {
    switch (row) {
        case Row::VSync: return &VSync;
        case Row::PostEffects: return &PostEffects;
        case Row::ReduceFlashing: return &ReduceFlashing;
        case Row::SoundEffects: return &SoundsEnabled;
        case Row::Music: return &MusicEnabled;
        case Row::AttractMode: return &AttractMode;
        case Row::ShowFps: return &ShowFPS;
        default: return nullptr;
    }
}

// Clamps snprintf's result to what the buffer holds: a negative result gives an empty view, and a
// cut-short one (say 80) gives 63 characters, the buffer less its terminator.
std::string_view Written(char (&text)[64], int length) {
    return {text, length < 0 ? 0 : std::min<size_t>(static_cast<size_t>(length), sizeof text - 1)};
}

}  // namespace

void OptionsMenu::Open(const Layout& layout, const KeyTables& keys) {
    open_ = true;
    layout_ = layout;
    selected_ = Row::Fullscreen;
    binding_.reset();
    confirmingReset_ = false;
    noticeLength_ = 0;
    // The key that opened the menu is let go already; one still held waits to be let go.
    waitForKeysUp_ = AnyHeld(keys);
    // A direction held at opening counts as already down, so it cannot fire as a fresh press once
    // the wait ends.
    for (int d = 0; d < DirectionCount; ++d) held_[d] = keys.down[DirectionCodes[d]] != 0;
}

bool OptionsMenu::Visible(Row row) const {
    // Count is only the end marker; the window size row shows only when the layout offers sizes.
    if (row == Row::Count) return false;
    return row != Row::WindowSize || layout_.windowSizes;
}

void OptionsMenu::Update(KeyTables& keys, uint32_t nowMs, OptionsEffects& effects) {
    if (!open_) return;
    // Three exclusive modes in order: waiting for keys up, waiting for a binding, then plain
    // navigation; each clears the releases it consumed.
    if (waitForKeysUp_) {
        waitForKeysUp_ = AnyHeld(keys);
        for (int d = 0; d < DirectionCount; ++d) held_[d] = keys.down[DirectionCodes[d]] != 0;
        ClearReleases(keys);
        return;
    }
    if (binding_) {
        TakeBinding(keys, effects);
        ClearReleases(keys);
        return;
    }
    const bool back = keys.released[VK_ESCAPE] || keys.released[VK_GAMEPAD_MENU];
    const bool accept = keys.released[MenuAccept];
    // Fires runs before ClearReleases because a press shorter than a frame is seen only through
    // its release entry.
    const bool up = Fires(Up, keys, nowMs);
    const bool down = Fires(Down, keys, nowMs);
    const bool left = Fires(Left, keys, nowMs);
    const bool right = Fires(Right, keys, nowMs);
    ClearReleases(keys);

    // Back first withdraws a pending reset question; only a second Back closes the menu.
    if (back) {
        if (confirmingReset_) {
            confirmingReset_ = false;
            noticeLength_ = 0;
        } else {
            open_ = false;
        }
        return;
    }
    // Recorded every navigating frame, so a binding begun by this frame's Accept ignores the very
    // press that was Accept.
    bindingPresses_ = keys.presses;
    // Accept takes the whole frame: directions that fired alongside it are dropped.
    if (accept) return Activate(effects);
    // Anything but a second Accept drops the reset question.
    if (up || down || left || right) {
        confirmingReset_ = false;
        noticeLength_ = 0;
    }
    if (up) Move(-1);
    if (down) Move(1);
    if (left) Change(-1, effects);
    if (right) Change(1, effects);
}

bool OptionsMenu::Fires(Direction direction, const KeyTables& keys, uint32_t nowMs) {
    const bool down = keys.down[DirectionCodes[direction]] != 0;
    const bool wasDown = held_[direction];
    held_[direction] = down;
    // A press shorter than a frame still counts: it left its release.
    if (!down) return !wasDown && keys.released[DirectionCodes[direction]];
    if (!wasDown) {
        nextRepeat_[direction] = nowMs + RepeatDelayMs;
        return true;
    }
    // Signed difference: the clock may wrap.
    if (static_cast<int32_t>(nowMs - nextRepeat_[direction]) < 0) return false;
    // First repeat comes RepeatDelayMs after the press, each later one RepeatIntervalMs after the
    // last.
    nextRepeat_[direction] = nowMs + RepeatIntervalMs;
    return true;
}

void OptionsMenu::Move(int step) {
    int row = static_cast<int>(selected_);
    // Wraps both ways: a step of -1 from row 0 gives RowCount-1; the tries bound stops the search
    // when nothing is visible.
    for (int tries = 0; tries < RowCount; ++tries) {
        row = (row + step + RowCount) % RowCount;
        if (Visible(static_cast<Row>(row))) break;
    }
    selected_ = static_cast<Row>(row);
}

// A branch that changes nothing returns early, so Save runs only after a real change.
void OptionsMenu::Change(int step, OptionsEffects& effects) {
    switch (selected_) {
        case Row::Fullscreen:
            effects.ToggleFullscreen();
            break;
        case Row::WindowSize: {
            const int32_t largest = std::max<int32_t>(1, layout_.largestResolution);
            // Stepping down clamps a too-large Resolution first: largest 3 and Resolution 7 give
            // min(7,4)-1 = 3; Resolution 1 stays 1 and returns.
            const int32_t next = step < 0 ? std::max<int32_t>(1, std::min(Resolution, largest + 1) - 1)
                                          : std::min<int32_t>(largest, Resolution + 1);
            // A step up from a Resolution above largest would lower it, so it is refused instead.
            if (next == Resolution || (step > 0 && next < Resolution)) return;
            Resolution = next;
            effects.WindowSizeChanged();
            break;
        }
        case Row::SoundVolume: {
            const float volume = step < 0 ? VolumeStepDown(SoundVolume) : VolumeStepUp(SoundVolume);
            // At a bound the step gives the same value: no effect and no save.
            if (volume == SoundVolume) return;
            SoundVolume = volume;
            effects.SoundChanged();
            break;
        }
        case Row::MusicVolume: {
            const float volume = step < 0 ? VolumeStepDown(MusicVolume) : VolumeStepUp(MusicVolume);
            if (volume == MusicVolume) return;
            MusicVolume = volume;
            effects.MusicChanged();
            break;
        }
        default: {
            bool* value = SwitchOfRow(selected_);
            if (!value) return;  // controls and the reset row change by Accept only
            *value = !*value;
            if (selected_ == Row::VSync) effects.VSyncChanged();
            if (selected_ == Row::SoundEffects) effects.SoundChanged();
            if (selected_ == Row::Music) effects.MusicChanged();
            break;
        }
    }
    effects.Save();
}

void OptionsMenu::Activate(OptionsEffects& effects) {
    // Reset takes two Accepts: the first asks, the second resets and saves.
    if (selected_ == Row::Reset) {
        if (!confirmingReset_) {
            confirmingReset_ = true;
            SetNotice("Every setting back to its default? Accept again to reset");
            return;
        }
        confirmingReset_ = false;
        effects.ResetToDefaults();
        effects.Save();
        SetNotice("Every setting is back to its default");
        return;
    }
    confirmingReset_ = false;
    noticeLength_ = 0;
    // A control row starts waiting for a key or button rather than changing a value.
    if (const std::optional<Action> action = ActionOfRow(selected_)) {
        binding_ = action;
        SetNotice("Press a key or a pad button for ", ActionName(*action));
        return;
    }
    // Accept switches what Left and Right switch; a size or a volume has no Accept of its own.
    if (selected_ == Row::Fullscreen || SwitchOfRow(selected_)) Change(1, effects);
}

void OptionsMenu::TakeBinding(const KeyTables& keys, OptionsEffects& effects) {
    // The wait starts with the press count of the frame it began in.
    if (bindingPresses_ == keys.presses) return;
    bindingPresses_ = keys.presses;
    const KeyTables::Press press = keys.lastPress;
    const Action action = *binding_;
    // Escape and the pad's B give VK_ESCAPE: they cancel, as they leave every screen.
    if (keys.down[VK_ESCAPE]) {
        binding_.reset();
        waitForKeysUp_ = true;
        SetNotice(ActionName(action), " is unchanged");
        return;
    }
    const InputBindings::Result result = press.fromPad ? CurrentBindings.BindButton(action, press.id)
                                                       : CurrentBindings.BindKey(action, press.id, press.altHeld);
    // A reserved key leaves the wait open so another can be tried; the notice names what was
    // refused.
    if (result == InputBindings::Result::Reserved) {
        const std::string_view name = press.fromPad ? InputBindings::ButtonName(press.id) : InputBindings::KeyName(press.id);
        if (!press.fromPad && press.altHeld)
            SetNotice("Alt+", name);
        else
            SetNotice(name.empty() ? std::string_view("That key") : name);
        // The name is written first, then extended with a view of notice_ itself, which SetNotice
        // reads before overwriting.
        const size_t length = noticeLength_;
        SetNotice(std::string_view(notice_, length), " is reserved");
        return;
    }
    binding_.reset();
    // After a binding the menu waits for keys up, so the bound key does not also move the
    // selection.
    waitForKeysUp_ = true;
    if (result == InputBindings::Result::Swapped)
        SetNotice(ActionName(action), ": swapped with the action that had it");
    else
        noticeLength_ = 0;
    effects.Save();
}

void OptionsMenu::SetNotice(std::string_view first, std::string_view second) {
    // Formatting goes to a local buffer before the copy, so either argument may point into
    // notice_; the result is cut to sizeof notice_ - 1 characters.
    char text[sizeof notice_];
    const int length = std::snprintf(text, sizeof text, "%.*s%.*s", static_cast<int>(first.size()), first.data(),
                                     static_cast<int>(second.size()), second.data());
    noticeLength_ = length < 0 ? 0 : std::min<size_t>(static_cast<size_t>(length), sizeof notice_ - 1);
    std::memcpy(notice_, text, noticeLength_);
}

std::string_view OptionsMenu::Label(Row row) {
    switch (row) {
        case Row::Fullscreen: return "Fullscreen";
        case Row::WindowSize: return "Window size";
        case Row::VSync: return "Vertical sync";
        case Row::PostEffects: return "Post effects";
        case Row::ReduceFlashing: return "Reduce flashing and shaking";
        case Row::SoundEffects: return "Sound effects";
        case Row::SoundVolume: return "Sound volume";
        case Row::Music: return "Music";
        case Row::MusicVolume: return "Music volume";
        case Row::ControlLeft: return "Left";
        case Row::ControlRight: return "Right";
        case Row::ControlFire: return "Fire";
        case Row::ControlPause: return "Pause";
        case Row::AttractMode: return "Attract mode";
        case Row::ShowFps: return "Show the frame rate";
        case Row::Reset: return "Reset to defaults";
        case Row::Count: break;
    }
    return {};
}

OptionsMenu::Group OptionsMenu::GroupOf(Row row) {
    // Relies on the rows' declared order: everything up to ReduceFlashing is Video, and so on;
    // Reset and Count fall to None.
    if (row <= Row::ReduceFlashing) return Group::Video;
    if (row <= Row::MusicVolume) return Group::Sound;
    if (row <= Row::ControlPause) return Group::Controls;
    if (row <= Row::ShowFps) return Group::Game;
    return Group::None;
}

std::string_view OptionsMenu::GroupName(Group group) {
    switch (group) {
        case Group::Video: return "Video";
        case Group::Sound: return "Sound";
        case Group::Controls: return "Controls";
        case Group::Game: return "Game";
        case Group::None: break;
    }
    return {};
}

std::string_view OptionsMenu::Value(Row row, char (&text)[64]) const {
    if (const std::optional<Action> action = ActionOfRow(row)) {
        // The row being bound shows "..." until a key or button is taken.
        if (binding_ == action) return "...";
        const int index = static_cast<int>(*action);
        const std::string_view key = InputBindings::KeyName(CurrentBindings.key[index]);
        const std::string_view button = InputBindings::ButtonName(CurrentBindings.button[index]);
        return Written(text, std::snprintf(text, sizeof text, "%.*s  /  pad %.*s", static_cast<int>(key.size()), key.data(),
                                           static_cast<int>(button.size()), button.data()));
    }
    switch (row) {
        case Row::Fullscreen: return Fullscreen ? "On" : "Off";
        case Row::WindowSize: {
            const WindowSize size = ResolutionSize(Resolution);
            return Written(text, std::snprintf(text, sizeof text, "%u x %u", unsigned{size.width}, unsigned{size.height}));
        }
        case Row::SoundVolume:
        case Row::MusicVolume: {
            const float volume = row == Row::SoundVolume ? SoundVolume : MusicVolume;
            // A volume from the file may lie outside 0..1 or be no number at all.
            const long percent = std::isfinite(volume) ? std::lround(std::clamp(volume, -10.0f, 10.0f) * 100.0f) : 0;
            return Written(text, std::snprintf(text, sizeof text, "%ld%%", percent));
        }
        case Row::Reset: return {};
        default: {
            const bool* value = SwitchOfRow(row);
            return value && *value ? "On" : "Off";
        }
    }
}

}  // namespace wendry
