/*
 * Every clock reading passes through here: a live run takes the performance counter minus the
 * clock's live offset, and an active replay takes the journal's next counter entry instead. A
 * paused replay, or one past its last reading, repeats the previous reading. Each value also goes
 * to the current recorder.
 */
#include "app/RunClock.h"

#include "app/ReplaySession.h"
#include "platform/base/RunState.h"
#include "platform/window/InputRecorder.h"
#include "platform/window/PerfCounter.h"

namespace wendry {

int64_t ReadCounter() {
    FrameClock& clock = CurrentRun.clock;
    int64_t counter = clock.lastCounter;
    if (CurrentReplay.Active()) {
        // A paused replay reads the clock it stands at.
        InputJournal::Cursor& cursor = CurrentReplay.cursor;
        if (!CurrentReplay.paused) {
            while (!cursor.AtEnd() && !cursor.Peek().isCounter) cursor.Advance();
            if (!cursor.AtEnd()) {
                counter = cursor.Peek().counter;
                cursor.Advance();
            }
        }
    } else {
        counter = PerfCounter::Now() - clock.liveOffset;
    }
    clock.lastCounter = counter;
    if (CurrentRun.recorder) CurrentRun.recorder->AddCounter(counter);
    return counter;
}

int64_t ReadFrequency() {
    const InputJournal* journal = CurrentReplay.journal();
    const int64_t frequency =
        CurrentReplay.Active() ? (journal->frequency > 0 ? journal->frequency : 1) : PerfCounter::Frequency();
    if (CurrentRun.recorder) CurrentRun.recorder->AddFrequency(frequency);
    return frequency;
}

void StartRunClock() {
    // The frequency is read in its own statement first, so a recording stores it before the
    // starting counter, and a replay reads them in that order.
    const int64_t frequency = ReadFrequency();
    CurrentRun.clock.Restart(frequency, ReadCounter());
}

void StartFirstFrame() {
    UpdateTimer();
    CurrentRun.clock.BeginFrame();
}

void UpdateTimer() { CurrentRun.clock.Read(ReadCounter()); }

}  // namespace wendry
