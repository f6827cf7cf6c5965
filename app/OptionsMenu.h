#pragma once
// The options screen's rows and what the menu keys do to them. The menu reads the key tables'
// menu codes (KeyCodes.h: MenuUp ... MenuAccept, VK_ESCAPE to go back), so a keyboard, a pad or
// anything else that gives those codes reaches every row; a change is made to the setting at
// once, then applied and saved through OptionsEffects.
//
//   Up, Down        choose a row (wrapping); held, they repeat after RepeatDelayMs
//   Left, Right     change the row's value (stopping at its ends); held, they repeat too
//   Accept          switches an on/off row, starts binding a control, asks to reset
//   Back            leaves (or drops a question or a binding in progress)
//
// Binding a control waits for the next key or pad button pressed (KeyTables::lastPress): a key
// binds the action's key, a button its pad button. Escape (and the pad's B) cancels; another
// reserved key is refused with a word, and the wait goes on. The menu then ignores input until
// every key is up, so the key just bound does not act on the menu as well.
//
// The menu is driven by the key tables and the run's clock only, so a recorded run replays its
// visits to the options exactly.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/base/KeyTables.h"
#include "platform/window/InputBindings.h"

namespace wendry {

// What a change does beyond the setting itself; the program applies it to the window, the audio
// and the settings file (OptionsScreen.cpp), tests count the calls.
class OptionsEffects {
public:
    virtual ~OptionsEffects() = default;
    virtual void ToggleFullscreen() = 0;   // the window to the other state; it updates Fullscreen
    virtual void WindowSizeChanged() = 0;  // Resolution changed
    virtual void VSyncChanged() = 0;
    virtual void SoundChanged() = 0;       // a short sample, at the new volume, when sounds are on
    virtual void MusicChanged() = 0;       // the stream follows MusicEnabled and MusicVolume
    virtual void ResetToDefaults() = 0;    // every setting and binding, applied
    virtual void Save() = 0;               // after every change: the settings file, now
};

class OptionsMenu {
public:
    enum class Row : uint8_t {
        Fullscreen, WindowSize, VSync, PostEffects, ReduceFlashing,
        SoundEffects, SoundVolume, Music, MusicVolume,
        ControlLeft, ControlRight, ControlFire, ControlPause,
        AttractMode, ShowFps,
        Reset,
        Count
    };
    enum class Group : uint8_t { Video, Sound, Controls, Game, None };
    static constexpr int RowCount = static_cast<int>(Row::Count);
    static constexpr uint32_t RepeatDelayMs = 400;
    static constexpr uint32_t RepeatIntervalMs = 90;

    // What the screen offers where it runs: a browser has no window size to choose.
    struct Layout {
        bool windowSizes = true;
        int32_t largestResolution = 3;
    };

    // Opens on the first row. Keys already held do not count as new presses.
    void Open(const Layout& layout, const KeyTables& keys);
    void Close() { open_ = false; }
    bool IsOpen() const { return open_; }

    // One frame at nowMs: reads the menu codes, consumes every key release.
    void Update(KeyTables& keys, uint32_t nowMs, OptionsEffects& effects);

    Row Selected() const { return selected_; }
    bool Visible(Row row) const;
    // The action waiting for a key or a button, if any.
    std::optional<Action> Binding() const { return binding_; }
    bool ConfirmingReset() const { return confirmingReset_; }
    // One line about the last thing that happened ("F5 is reserved"); empty when there is none.
    std::string_view Notice() const { return {notice_, noticeLength_}; }

    static std::string_view Label(Row row);
    static Group GroupOf(Row row);
    static std::string_view GroupName(Group group);
    // The row's value as the screen shows it, written into text (no allocation: drawn per frame).
    std::string_view Value(Row row, char (&text)[64]) const;

private:
    enum Direction { Up, Down, Left, Right, DirectionCount };

    void Move(int step);
    void Change(int step, OptionsEffects& effects);
    void Activate(OptionsEffects& effects);
    void TakeBinding(const KeyTables& keys, OptionsEffects& effects);
    void SetNotice(std::string_view first, std::string_view second = {});
    // Whether the direction fires this frame: on its press, then repeating while held.
    bool Fires(Direction direction, const KeyTables& keys, uint32_t nowMs);

    bool open_ = false;
    Layout layout_;
    Row selected_ = Row::Fullscreen;
    std::optional<Action> binding_;
    uint32_t bindingPresses_ = 0;
    bool confirmingReset_ = false;
    bool waitForKeysUp_ = false;
    bool held_[DirectionCount] = {};
    uint32_t nextRepeat_[DirectionCount] = {};
    char notice_[64] = {};
    size_t noticeLength_ = 0;
};

}  // namespace wendry
