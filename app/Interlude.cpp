// The swap of run states at an interlude's start and end.
#include "app/Interlude.h"

#include <utility>

#include "app/ReplaySession.h"
#include "app/RunClock.h"
#include "platform/window/PerfCounter.h"

namespace wendry {

void InterludeSwitch::AskBegin(const InputJournal* journal, std::string_view path, const InterludeCalls& calls) {
    if (!journal || CurrentReplay.Active()) return;
    journal_ = journal;
    path_ = path;
    calls_ = calls;
    pending_ = Change::Begin;
}

void InterludeSwitch::AskEnd() {
    if (playing_ || pending_ == Change::Begin) pending_ = Change::End;
}

void InterludeSwitch::Apply() {
    const Change change = pending_;
    pending_ = Change::None;
    if (change == Change::Begin && !playing_) {
        // The live run steps aside whole, and the interlude's starts from nothing, unrecorded.
        aside_ = RunState();
        std::swap(CurrentRun, aside_);
        playing_ = true;
        CurrentReplay.Begin(ReplaySession::Kind::Interlude, *journal_, path_, ReplaySession::End::Hold);
        CurrentReplay.fastForward = false;
        StartRunClock();
        if (calls_.onStart) calls_.onStart();
        StartFirstFrame();
    } else if (change == Change::End && playing_) {
        if (calls_.onEnd) calls_.onEnd();
        CurrentReplay.Clear();
        playing_ = false;
        journal_ = nullptr;
        std::swap(CurrentRun, aside_);
        // The live clock goes on from its last reading, as if no time had passed.
        CurrentRun.clock.liveOffset = PerfCounter::Now() - CurrentRun.clock.lastCounter;
    }
}

}  // namespace wendry
