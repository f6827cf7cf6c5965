// The music stream's feeder thread (see MusicStream.h): it tops the ring up every 10 ms, or at
// once when a rewind is asked, until the stream is destroyed.
#include <chrono>

#include "platform/audio/MusicStream.h"

namespace wendry {

void MusicStream::StartFeeder() {
    if (!feeder_.joinable()) feeder_ = std::thread([this] { FeederLoop(); });
}

void MusicStream::FeederLoop() {
    while (!quit_.load()) {
        Fill();
        std::unique_lock<std::mutex> lock(wakeMutex_);
        // The ring holds ~1.5 s; topping it up every 10 ms keeps it nearly full.
        wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return quit_.load() || rewindRequested_.load(); });
    }
}

void MusicStream::StopFeeder() {
    quit_.store(true);
    {
        std::lock_guard<std::mutex> lock(wakeMutex_);
    }
    wake_.notify_all();
    if (feeder_.joinable()) feeder_.join();
}

}  // namespace wendry
