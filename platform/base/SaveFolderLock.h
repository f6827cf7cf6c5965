#pragma once
// A lock on the folder that holds the player's files, so that two copies of the game running at
// once take turns with them. Each copy that wants the folder opens the one lock file there,
// "wendry.lock", and locks a byte of it: the system releases the lock when the copy exits or
// dies, so a crashed copy never leaves a stale lock behind. The file itself stays; it holds
// nothing.
//
// Two scopes, one byte each, so that neither waits for the other:
//   * Run: held for a whole run by the copy that records the replay (TryAcquire at start-up); a
//     second copy learns at once that it is not the first and plays without recording.
//   * Save: held for the moment of a read-modify-write of a shared file (the high score), by
//     any copy, the one holding Run included.
// Each SaveFolderLock opens the file on its own, so two of them in one process exclude each
// other exactly as two processes do.
#include <cstdint>
#include <filesystem>
#include <string>

namespace wendry {

class SaveFolderLock {
public:
    enum class Scope { Run, Save };
    static constexpr const char* FileName = "wendry.lock";

    explicit SaveFolderLock(Scope scope = Scope::Run) : scope_(scope) {}
    ~SaveFolderLock() { Release(); }
    SaveFolderLock(const SaveFolderLock&) = delete;
    SaveFolderLock& operator=(const SaveFolderLock&) = delete;

    // Takes the lock if nobody else holds it, without waiting; true when held afterwards
    // (already held by this object: true). False when another holder has it (Failure() is
    // empty) or the lock file cannot be made or opened (Failure() names it and says why).
    bool TryAcquire(const std::filesystem::path& folder);
    // As TryAcquire, trying again every 10 ms for up to about `milliseconds`.
    bool Acquire(const std::filesystem::path& folder, int milliseconds);
    bool Held() const { return held_; }
    // Gives the lock up (the destructor does too); nothing when not held.
    void Release();
    // Why the last attempt failed other than by another holder; empty otherwise.
    const std::string& Failure() const { return failure_; }

private:
    // The system's part (SaveFolderLockPosix.cpp, SaveFolderLockWin32.cpp): open the lock file
    // and lock this scope's byte without waiting; false with failure_ set when it cannot be
    // opened or locked for another reason than another holder. Unlock gives it all back.
    bool TryLock(const std::filesystem::path& file);
    void Unlock();

    Scope scope_;
    bool held_ = false;
    std::string failure_;
    std::intptr_t system_ = -1;  // the open lock file: a descriptor, or a HANDLE on Windows
};

}  // namespace wendry
