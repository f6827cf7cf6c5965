// The music stream's feeder in a browser (see MusicStream.h). A page built without threads
// cannot decode beside the game, so the streams are topped up by a task of the frame loop, before
// every frame. The ring's 1.5 s covers many frames: a frame decodes a chunk (4096 frames of
// sound) only every few frames. The page's audio callback runs on the same thread between two
// frames, so nothing here races it. While the tab is hidden no frame runs and the music falls
// silent once the ring is drained; it resumes with the frames.
#include <algorithm>
#include <vector>

#include "platform/audio/MusicStream.h"
#include "platform/window/FrameLoop.h"

namespace wendry {
namespace {

std::vector<MusicStream*>& Fed() {
    static std::vector<MusicStream*> streams;
    return streams;
}

void FillStreams() {
    for (MusicStream* stream : Fed()) stream->Fill();
}

}  // namespace

void MusicStream::StartFeeder() {
    std::vector<MusicStream*>& streams = Fed();
    if (std::find(streams.begin(), streams.end(), this) != streams.end()) return;
    // Reserved once, so starting a stream later allocates nothing in the frame loop.
    if (streams.capacity() < 4) streams.reserve(4);
    streams.push_back(this);
    AddFrameTask(FillStreams);
}

void MusicStream::FeederLoop() {}

void MusicStream::StopFeeder() {
    std::vector<MusicStream*>& streams = Fed();
    streams.erase(std::remove(streams.begin(), streams.end(), this), streams.end());
}

}  // namespace wendry
