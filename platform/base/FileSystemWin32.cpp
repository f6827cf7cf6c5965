// File-system calls on Windows (see FileSystem.h), and the atomic replace of a file: the new
// contents go to a temporary file beside the target, are flushed to the disk, and are moved
// over the target in one step, so a crash leaves either the old file or the new one.
#include "platform/base/FileSystem.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/WideTextWin32.h"

namespace wendry {
namespace {

// Closes a Win32 handle on every way out of the replace.
class HandleCloser {
public:
    explicit HandleCloser(HANDLE handle) : handle_(handle) {}
    ~HandleCloser() { Close(); }
    HandleCloser(const HandleCloser&) = delete;
    HandleCloser& operator=(const HandleCloser&) = delete;
    bool Close() {
        const bool closed = handle_ == INVALID_HANDLE_VALUE || ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

std::wstring WideMode(const char* mode) {
    std::wstring wide;
    for (; *mode; ++mode) wide += wchar_t(*mode);
    return wide;
}

}  // namespace

FileKind NativeFileKind(const std::string& native, uint64_t* size) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(WideFromUtf8(native).c_str(), GetFileExInfoStandard, &data)) return FileKind::Missing;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::Directory;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return FileKind::Other;
    if (size) *size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return FileKind::Regular;
}

std::FILE* OpenNativeFile(const std::string& native, const char* mode) {
    return ::_wfopen(WideFromUtf8(native).c_str(), WideMode(mode).c_str());
}

bool SeekNativeFile(std::FILE* file, uint64_t position) {
    return ::_fseeki64(file, static_cast<__int64>(position), SEEK_SET) == 0;
}

bool IsAbsoluteNativePath(std::string_view path) {
    if (!path.empty() && (path.front() == '/' || path.front() == '\\')) return true;
    const bool letter = path.size() >= 2 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':';
    return letter;
}

char NativeSeparator() { return '\\'; }

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    const std::wstring target = WideFromUtf8(NativePath(path));
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) throw FileError(path, "cannot write: is a directory");
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) throw FileError(path, "cannot write: the file is read-only");

    const std::wstring temporary = target + L".tmp";
    // The replacement keeps the old file's hidden, system and archive flags.
    const DWORD kept = exists ? attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE)
                              : FILE_ATTRIBUTE_NORMAL;
    HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                kept ? kept : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw FileError(path, "cannot create: " + SystemErrorText(::GetLastError()));
    HandleCloser closer(file);
    const auto* bytes = static_cast<const uint8_t*>(data);
    bool written = true;
    for (size_t done = 0; written && done < size;) {
        const DWORD chunk = size - done > 0x40000000 ? 0x40000000 : DWORD(size - done);
        DWORD wrote = 0;
        written = ::WriteFile(file, bytes + done, chunk, &wrote, nullptr) && wrote == chunk;
        done += wrote;
    }
    DWORD failure = written ? 0 : ::GetLastError();
    if (!written && !failure) failure = ERROR_WRITE_FAULT;
    // On the disk before it takes the old file's place: a power cut must not leave an empty file.
    if (written && !::FlushFileBuffers(file)) failure = ::GetLastError();
    if (!closer.Close() && !failure) failure = ::GetLastError();
    if (!written || failure) {
        ::DeleteFileW(temporary.c_str());
        throw FileError(path, "write failed: " + SystemErrorText(failure));
    }
    if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temporary.c_str());
        throw FileError(path, "cannot replace: " + SystemErrorText(error));
    }
}

}  // namespace wendry
