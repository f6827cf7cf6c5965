// The part of the save-folder lock that every system shares: the lock file's name and the
// bounded wait (see SaveFolderLock.h).
#include "platform/base/SaveFolderLock.h"

#include <chrono>
#include <thread>

namespace wendry {

bool SaveFolderLock::TryAcquire(const std::filesystem::path& folder) {
    if (held_) return true;
    failure_.clear();
    held_ = TryLock(folder / FileName);
    return held_;
}

// The wait counts tries rather than reading a clock: the save lock is held for a few
// milliseconds at most, so the bound only matters when a copy hangs while holding it.
bool SaveFolderLock::Acquire(const std::filesystem::path& folder, int milliseconds) {
    constexpr int Step = 10;
    for (int waited = 0;; waited += Step) {
        if (TryAcquire(folder) || !failure_.empty() || waited >= milliseconds) return held_;
        std::this_thread::sleep_for(std::chrono::milliseconds(Step));
    }
}

void SaveFolderLock::Release() {
    if (system_ != -1) Unlock();
    held_ = false;
}

}  // namespace wendry
