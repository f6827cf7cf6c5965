// File-system calls on POSIX systems (see FileSystem.h), and the atomic replace of a file: the
// new contents go to a temporary file of their own beside the target, are flushed to the disk,
// renamed over the target, and the folder is flushed, so a crash or a power cut leaves either
// the old file or the new one.
#include "platform/base/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/SaveStore.h"

namespace wendry {
namespace {

// The file a path finally names, with every symbolic link on the way followed (a relative link
// target counts from the link's own directory). Replacing the link itself would turn it into a
// plain file and leave the file it points to untouched.
std::string FollowLinks(const std::string& path, std::string native) {
    constexpr int MaxLinks = 40;  // as the kernel allows when it opens a path
    for (int links = 0; links < MaxLinks; ++links) {
        struct stat st {};
        if (::lstat(native.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return native;
        std::error_code error;
        const std::filesystem::path link(native);
        const std::filesystem::path destination = std::filesystem::read_symlink(link, error);
        if (error) throw FileError(path, "cannot read the link: " + error.message());
        native = (destination.is_absolute() ? destination : link.parent_path() / destination).string();
    }
    throw FileError(path, "too many levels of symbolic links");
}

// Whether the user may write the file. A file nobody may write is read-only even for the
// superuser, who passes every permission check: the game never replaces a read-only file.
bool UserMayWrite(const std::string& native, const struct stat& st) {
    return ::access(native.c_str(), W_OK) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// errno as text, kept before any later call can change it.
std::string Reason(int error) { return std::strerror(error); }

// Runs one step of the atomic write unless the test hook fails it; true when it failed, with
// errno set.
template <class Call>
bool Fails(AtomicWriteStep step, Call call) {
    if (const int fault = AtomicWriteFaultAt(step)) {
        errno = fault;
        return true;
    }
    int result;
    do {
        result = call();
    } while (result != 0 && errno == EINTR);
    return result != 0;
}

// The new contents' file beside the target, under a name no other writer uses: the process id
// and a count, made with O_EXCL so that a leftover of the same name (a crashed copy's, whose
// id came round again) is skipped instead of shared. Removed unless the rename took it.
class TemporaryFile {
public:
    TemporaryFile(const std::string& path, const std::string& target) {
        static std::atomic<unsigned> counter{0};
        constexpr int Attempts = 100;
        int error = 0;
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            name_ = target + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
            if (!Fails(AtomicWriteStep::Create, [&] {
                    descriptor_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                    return descriptor_ < 0 ? -1 : 0;
                }))
                return;
            error = errno;
            descriptor_ = -1;
            if (error != EEXIST) break;
        }
        throw FileError(path, "cannot create a temporary file beside it: " + Reason(error));
    }
    ~TemporaryFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
        if (!kept_) ::unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int Descriptor() const { return descriptor_; }
    const std::string& Name() const { return name_; }
    // close() is not retried: the descriptor is gone even when it reports an error.
    int Close() {
        const int result = ::close(descriptor_);
        descriptor_ = -1;
        return result == 0 || errno == EINTR ? 0 : -1;
    }
    void Keep() { kept_ = true; }

private:
    std::string name_;
    int descriptor_ = -1;
    bool kept_ = false;
};

// The rename is durable only once the folder's own entry reaches the disk. A folder the user may
// not read cannot be opened to flush it, and a file system that cannot flush a folder (EINVAL)
// keeps its entries its own way: the file is replaced all the same.
void SyncFolder(const std::string& path, const std::string& target) {
    std::string folder = std::filesystem::path(target).parent_path().string();
    if (folder.empty()) folder = ".";
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    const bool failed = Fails(AtomicWriteStep::SyncFolder, [&] { return ::fsync(descriptor); });
    const int error = errno;
    ::close(descriptor);
    if (failed && error != EINVAL)
        throw FileError(path, "replaced, but its folder cannot be flushed to the disk: " + Reason(error));
}

}  // namespace

FileKind NativeFileKind(const std::string& native, uint64_t* size, std::string* reason) {
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileKind::Missing;
        if (reason) *reason = Reason(errno);
        return FileKind::Unreachable;
    }
    if (S_ISDIR(st.st_mode)) return FileKind::Directory;
    if (!S_ISREG(st.st_mode)) return FileKind::Other;
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return FileKind::Regular;
}

std::FILE* OpenNativeFile(const std::string& native, const char* mode) { return std::fopen(native.c_str(), mode); }

bool SeekNativeFile(std::FILE* file, uint64_t position) {
    return ::fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool IsAbsoluteNativePath(std::string_view path) { return !path.empty() && (path.front() == '/' || path.front() == '\\'); }

char NativeSeparator() { return '/'; }

// Signal 0 only asks whether the process exists. Id 0 would ask about our own process group, and
// ids beyond pid_t's range exist nowhere. EPERM means it exists under another user.
bool ProcessIsRunning(unsigned long long processId) {
    if (processId == 0 || processId > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max())) return false;
    const auto id = static_cast<pid_t>(processId);
    return id == ::getpid() || ::kill(id, 0) == 0 || errno != ESRCH;
}

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    const std::string native = NativePath(path);
    const std::string target = FollowLinks(path, native);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    // Only a regular file is ours to replace: the rename would turn a device node or a pipe into
    // a plain file (as root, a score.wdr linked to /dev/full would take the device's place), and
    // writing through it instead would feed the device.
    if (exists && !S_ISREG(existing.st_mode)) {
        if (target == native) throw FileError(path, "cannot write: not a regular file");
        throw FileError(path, "cannot write: it links to " + target + ", which is not a regular file");
    }
    if (exists && !UserMayWrite(target, existing)) throw FileError(path, "cannot write: the file is read-only");

    TemporaryFile temporary(path, target);
    // The replacement takes over the old file's mode, so that a file kept private stays private
    // (a new file gets the usual mode, as the process's umask allows).
    if (exists && ::fchmod(temporary.Descriptor(), existing.st_mode & 07777) != 0)
        throw FileError(path, "cannot keep the file's permissions: " + std::string(std::strerror(errno)));
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        ssize_t wrote = -1;
        if (const int fault = AtomicWriteFaultAt(AtomicWriteStep::Write))
            errno = fault;
        else
            wrote = ::write(temporary.Descriptor(), bytes + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        // A write that takes nothing is a full disk by another name.
        if (wrote <= 0) throw FileError(path, "write failed: " + Reason(wrote < 0 ? errno : ENOSPC));
        done += static_cast<size_t>(wrote);
    }
    // On the disk before it takes the old file's place: after a power cut the name must lead to
    // the old contents or the new ones, not to a file whose data never reached the disk.
    if (Fails(AtomicWriteStep::Sync, [&] { return ::fsync(temporary.Descriptor()); }))
        throw FileError(path, "cannot flush to the disk: " + Reason(errno));
    // A failed close can be the first report of a write the disk refused.
    if (Fails(AtomicWriteStep::Close, [&] { return temporary.Close(); }))
        throw FileError(path, "write failed: " + Reason(errno));
    if (Fails(AtomicWriteStep::Rename, [&] { return ::rename(temporary.Name().c_str(), target.c_str()); }))
        throw FileError(path, "cannot replace: " + Reason(errno));
    temporary.Keep();
    SyncFolder(path, target);
    SaveStoreChanged();
}

}  // namespace wendry
