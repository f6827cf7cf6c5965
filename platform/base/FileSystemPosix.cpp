// File-system calls on POSIX systems (see FileSystem.h), and the atomic replace of a file.
#include "platform/base/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"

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

}  // namespace

FileKind NativeFileKind(const std::string& native, uint64_t* size) {
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return FileKind::Missing;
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

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    const std::string target = FollowLinks(path, NativePath(path));
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !UserMayWrite(target, existing)) throw FileError(path, "cannot write: the file is read-only");

    const std::string temporary = target + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) throw FileError(path, "cannot create: " + std::string(std::strerror(errno)));
    // The replacement takes over the old file's mode, so that a file kept private stays private
    // (a new file gets the usual mode, as the process's umask allows).
    const bool kept = !exists || ::fchmod(::fileno(file), existing.st_mode & 07777) == 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    const bool flushed = std::fflush(file) == 0;
    std::fclose(file);
    if (!written || !flushed || !kept) {
        std::remove(temporary.c_str());
        throw FileError(path, kept ? "write failed" : "cannot keep the file's permissions");
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        std::remove(temporary.c_str());
        throw FileError(path, "cannot replace: " + reason);
    }
}

}  // namespace wendry
