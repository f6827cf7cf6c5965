// Game-style paths, whole-file reads and the sequential reader, on the calls of FileSystem.h.
#include "platform/base/FileStream.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/Exception.h"
#include "platform/base/FileSystem.h"

namespace wendry {
namespace {
std::string gameFolder;
AtomicWriteFault atomicWriteFault;

std::string OpenFailure() {
    return errno == ENOENT ? std::string("not found") : std::string("cannot open: ") + std::strerror(errno);
}
}  // namespace

void SetGameFolder(const std::string& folder) { gameFolder = folder; }

void SetAtomicWriteFault(AtomicWriteFault fault) { atomicWriteFault = std::move(fault); }

int AtomicWriteFaultAt(AtomicWriteStep step) { return atomicWriteFault ? atomicWriteFault(step) : 0; }

std::string NativePath(std::string_view path) {
    const char separator = NativeSeparator();
    std::string result;
    if (!gameFolder.empty() && !path.empty() && !IsAbsoluteNativePath(path)) {
        result.reserve(gameFolder.size() + 1 + path.size());
        result = gameFolder;
        if (result.back() != '/' && result.back() != '\\') result += separator;
    }
    result += path;
    for (char& c : result)
        if (c == '\\' || c == '/') c = separator;
    return result;
}

// The game names its files Windows-style. Where the separator is '/', a backslash in a name is
// one too (NativePath opens it so), and the message shows it as this system writes names. On
// Windows both characters are separators already: the name is shown as the caller wrote it.
std::string DisplayPath(std::string_view path) {
    std::string result(path);
    if (NativeSeparator() == '/')
        for (char& c : result)
            if (c == '\\') c = '/';
    return result;
}

bool FileExists(const std::string& path) { return NativeFileKind(NativePath(path)) == FileKind::Regular; }

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    FileStream stream(path);
    std::vector<uint8_t> data(static_cast<size_t>(stream.Size()));
    if (!data.empty()) stream.Read(data.data(), data.size());
    return data;
}

FileStream::FileStream(const std::string& path) : path_(path) {
    const std::string native = NativePath(path);
    if (NativeFileKind(native, &size_) == FileKind::Directory) throw FileError(path, "is a directory");
    errno = 0;
    file_ = OpenNativeFile(native, "rb");
    if (!file_) throw FileError(path, OpenFailure());
}

FileStream::~FileStream() {
    if (file_) std::fclose(file_);
}

void FileStream::Read(void* buffer, size_t count) {
    if (count > size_ - position_) throw FileError(path_, "read beyond end of file");
    if (count && std::fread(buffer, 1, count, file_) != count) throw FileError(path_, "read failed");
    position_ += count;
}

void FileStream::Seek(uint64_t position) {
    if (position > size_) throw FileError(path_, "seek beyond end of file");
    if (!SeekNativeFile(file_, position)) throw FileError(path_, "seek failed");
    position_ = position;
}

}  // namespace wendry
