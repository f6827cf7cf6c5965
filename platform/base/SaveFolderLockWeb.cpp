// The save-folder lock in a browser (see SaveFolderLock.h). A page has its own in-memory file
// system and one thread, so the only holders to exclude are the lock objects of this page: one
// flag per scope does it. (Two tabs of the game each copy IndexedDB into a file system of their
// own; the storage's last copy wins, as with two machines sharing nothing.)
#include "platform/base/SaveFolderLock.h"

namespace wendry {
namespace {
bool ScopeHeld[2] = {false, false};
}  // namespace

bool SaveFolderLock::TryLock(const std::filesystem::path&) {
    bool& held = ScopeHeld[scope_ == Scope::Run ? 0 : 1];
    if (held) return false;
    held = true;
    system_ = scope_ == Scope::Run ? 0 : 1;
    return true;
}

void SaveFolderLock::Unlock() {
    ScopeHeld[system_] = false;
    system_ = -1;
}

}  // namespace wendry
