// The save-folder lock on Windows (see SaveFolderLock.h): an exclusive LockFileEx on one byte
// of the lock file. The file is opened shared, so every copy can open it; the byte locks belong
// to the handle, so two locks in one process exclude each other as two processes do. Windows
// releases the locks of a process that ends.
#include "platform/base/SaveFolderLock.h"

#include <windows.h>

#include "platform/base/FileSystem.h"
#include "platform/base/WideTextWin32.h"

namespace wendry {

bool SaveFolderLock::TryLock(const std::filesystem::path& file) {
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failure_ = Utf8Path(file) + ": cannot open the lock file: " + SystemErrorText(::GetLastError());
        return false;
    }
    OVERLAPPED range{};
    range.Offset = scope_ == Scope::Run ? 0 : 1;
    if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
        system_ = reinterpret_cast<std::intptr_t>(handle);
        return true;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_SHARING_VIOLATION)
        failure_ = Utf8Path(file) + ": cannot lock: " + SystemErrorText(error);
    ::CloseHandle(handle);
    return false;
}

// Unlocked before the close: Windows frees the locks of a closed handle only when it gets to it.
void SaveFolderLock::Unlock() {
    HANDLE handle = reinterpret_cast<HANDLE>(system_);
    OVERLAPPED range{};
    range.Offset = scope_ == Scope::Run ? 0 : 1;
    ::UnlockFileEx(handle, 0, 1, 0, &range);
    ::CloseHandle(handle);
    system_ = -1;
}

}  // namespace wendry
