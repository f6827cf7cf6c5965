// The save-folder lock on Linux (see SaveFolderLock.h): a write lock on one byte of the lock
// file, taken with open-file-description locks. Unlike flock they lock a range, so the run and
// the save are separate bytes of one file; unlike classic fcntl locks they belong to the open
// file rather than to the process, so two locks in one process exclude each other and closing
// one never drops the other.
#include "platform/base/SaveFolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/base/FileSystem.h"

namespace wendry {

bool SaveFolderLock::TryLock(const std::filesystem::path& file) {
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        failure_ = Utf8Path(file) + ": cannot open the lock file: " + std::strerror(errno);
        return false;
    }
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = scope_ == Scope::Run ? 0 : 1;
    range.l_len = 1;
    if (::fcntl(descriptor, F_OFD_SETLK, &range) == 0) {
        system_ = descriptor;
        return true;
    }
    if (errno != EAGAIN && errno != EACCES)
        failure_ = Utf8Path(file) + ": cannot lock: " + std::strerror(errno);
    ::close(descriptor);
    return false;
}

// Closing the file drops its lock.
void SaveFolderLock::Unlock() {
    ::close(static_cast<int>(system_));
    system_ = -1;
}

}  // namespace wendry
