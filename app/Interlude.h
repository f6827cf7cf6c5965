#pragma once
// An interlude: a journal played in the middle of a live run, as attract mode plays a demo on
// the title screen (and as a watched score-table entry would). Asked for during a frame, made
// between two frames. Beginning it puts the live run's whole state aside (platform/base/
// RunState.h) and starts a fresh one, as a new process's would be (the journal's frequency and
// first clock readings, with onStart where the window's creation was); ending it runs onEnd and
// swaps the live run back, its clock resuming where it stood, so that its recording shows
// nothing of the interlude.
#include <cstdint>
#include <string_view>

#include "platform/base/RunState.h"
#include "platform/window/InputJournal.h"

namespace wendry {

using TProcessCallback = void (*)();
using TConditionCallback = bool (*)();

struct InterludeCalls {
    TProcessCallback onStart = nullptr;
    TProcessCallback onEnd = nullptr;
    // While this returns true the frames are stepped unseen (a demo's logos).
    TConditionCallback leadIn = nullptr;
};

class InterludeSwitch {
public:
    // Asks for an interlude playing journal (named path in messages); ignored while a replay
    // (or another interlude) plays. Both must outlive the interlude.
    void AskBegin(const InputJournal* journal, std::string_view path, const InterludeCalls& calls);
    // Asks for the end of the interlude that plays, or cancels one asked for.
    void AskEnd();
    bool Playing() const { return playing_; }
    bool ChangePending() const { return pending_ != Change::None; }
    // Whether the frame about to be shown belongs to the interlude's lead-in.
    bool LeadIn() const { return playing_ && calls_.leadIn && calls_.leadIn(); }
    // Makes the change asked for; the frame loop calls it between two frames.
    void Apply();

private:
    enum class Change : uint8_t { None, Begin, End };
    Change pending_ = Change::None;
    bool playing_ = false;
    const InputJournal* journal_ = nullptr;
    std::string_view path_;
    InterludeCalls calls_;
    // The live run while the interlude's plays.
    RunState aside_;
};

}  // namespace wendry
