#pragma once
// The frame clock's readings. Every reading of the performance counter goes through here, so
// that a journal can record it (the current run's recorder) or supply it (the replay session):
// a replayed run sees exactly the times the recorded one saw.
#include <cstdint>

namespace wendry {

int64_t ReadCounter();
int64_t ReadFrequency();
// A run's clock starts as the window's creation starts it: StartRunClock reads the frequency and
// the reading ElapsedMs counts from; the run creates its resources; StartFirstFrame then takes
// the reading the first frame's DeltaTime is measured from, so that the time spent creating
// belongs to no frame.
void StartRunClock();
void StartFirstFrame();
// ElapsedMs and DeltaTime from a new reading (DeltaTime from the current frame's start).
void UpdateTimer();

}  // namespace wendry
