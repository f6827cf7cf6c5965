#include "platform/base/FileStream.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "platform/base/Exception.h"

namespace wendry {
namespace {
std::string gameFolder;

std::string OpenFailure() {
    return errno == ENOENT ? std::string("not found") : std::string("cannot open: ") + std::strerror(errno);
}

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

void SetGameFolder(const std::string& folder) { gameFolder = folder; }

std::string NativePath(std::string_view path) {
    std::string result;
    if (!gameFolder.empty() && !path.empty() && path.front() != '/' && path.front() != '\\') {
        result.reserve(gameFolder.size() + 1 + path.size());
        result = gameFolder;
        if (result.back() != '/') result += '/';
    }
    result += path;
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    FileStream stream(path);
    std::vector<uint8_t> data(static_cast<size_t>(stream.Size()));
    if (!data.empty()) stream.Read(data.data(), data.size());
    return data;
}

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

FileStream::FileStream(const std::string& path) : path_(path) {
    const std::string native = NativePath(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw FileError(path, "is a directory");
    file_ = std::fopen(native.c_str(), "rb");
    if (!file_) throw FileError(path, OpenFailure());
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        const long end = std::ftell(file_);
        size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    std::fseek(file_, 0, SEEK_SET);
}

FileStream::~FileStream() {
    if (file_) std::fclose(file_);
}

void FileStream::Read(void* buffer, size_t count) {
    if (count > size_ - position_) throw FileError(path_, "read beyond end of file");
    if (count && std::fread(buffer, 1, count, file_) != count) throw FileError(path_, "read failed");
    position_ += count;
}

size_t FileStream::ReadSome(void* buffer, size_t count) {
    const size_t got = count ? std::fread(buffer, 1, count, file_) : 0;
    position_ += got;
    return got;
}

void FileStream::Seek(uint64_t position) {
    if (position > size_) throw FileError(path_, "seek beyond end of file");
    if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0) throw FileError(path_, "seek failed");
    position_ = position;
}

}  // namespace wendry
