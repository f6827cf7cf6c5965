// File-system calls on Windows (see FileSystem.h), and the atomic replace of a file: the new
// contents go to a temporary file beside the target, are flushed to the disk, and are moved
// over the target in one step, so a crash leaves either the old file or the new one. The
// temporary file's name is its own (two copies of the game writing the same file never share
// one), and it is removed on every failure.
#include "platform/base/FileSystem.h"

#include <windows.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/WideTextWin32.h"

namespace wendry {
namespace {

// Runs one step of the atomic write unless the test hook fails it; true when it failed, with
// the error in GetLastError.
template <class Call>
bool Fails(AtomicWriteStep step, Call call) {
    if (const int fault = AtomicWriteFaultAt(step)) {
        ::SetLastError(DWORD(fault));
        return true;
    }
    ::SetLastError(ERROR_SUCCESS);
    return !call();
}

// GetLastError, or the given code when the failed call left none (a short write).
DWORD LastFailure(DWORD otherwise) {
    const DWORD error = ::GetLastError();
    return error ? error : otherwise;
}

// The new contents' file beside the target, under a name no other writer uses: the process id
// and a count, made with CREATE_NEW so that a leftover of the same name (a crashed copy's, whose id
// came round again) is skipped instead of shared. Removed unless the move took it.
class TemporaryFile {
public:
    TemporaryFile(const std::string& path, const std::wstring& target, DWORD attributes) {
        static std::atomic<unsigned> counter{0};
        constexpr int Attempts = 100;
        DWORD error = ERROR_FILE_EXISTS;
        for (int attempt = 0; attempt < Attempts; ++attempt) {
            name_ = target + L"." + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++) +
                    L".tmp";
            if (!Fails(AtomicWriteStep::Create, [&] {
                    handle_ = ::CreateFileW(name_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, attributes, nullptr);
                    return handle_ != INVALID_HANDLE_VALUE;
                }))
                return;
            error = LastFailure(ERROR_FILE_EXISTS);
            handle_ = INVALID_HANDLE_VALUE;
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
        }
        throw FileError(path, "cannot create a temporary file beside it: " + SystemErrorText(error));
    }
    ~TemporaryFile() {
        Close();
        if (!kept_) ::DeleteFileW(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    HANDLE Handle() const { return handle_; }
    const std::wstring& Name() const { return name_; }
    bool Close() {
        const bool closed = handle_ == INVALID_HANDLE_VALUE || ::CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }
    void Keep() { kept_ = true; }

private:
    std::wstring name_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool kept_ = false;
};

std::wstring WideMode(const char* mode) {
    std::wstring wide;
    for (; *mode; ++mode) wide += wchar_t(*mode);
    return wide;
}

}  // namespace

FileKind NativeFileKind(const std::string& native, uint64_t* size, std::string* reason) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(WideFromUtf8(native).c_str(), GetFileExInfoStandard, &data)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
            return FileKind::Missing;
        if (reason) *reason = SystemErrorText(error);
        return FileKind::Unreachable;
    }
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

// A process that exists but may not be opened (another user's) counts as running; one that has
// exited is still open while anyone holds a handle to it, hence the exit code.
bool ProcessIsRunning(unsigned long long processId) {
    if (processId > 0xFFFFFFFFull) return false;
    if (processId == ::GetCurrentProcessId()) return true;
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(processId));
    if (!process) return ::GetLastError() != ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool running = !::GetExitCodeProcess(process, &code) || code == STILL_ACTIVE;
    ::CloseHandle(process);
    return running;
}

void WriteFileAtomically(const std::string& path, const void* data, size_t size) {
    const std::wstring target = WideFromUtf8(NativePath(path));
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) throw FileError(path, "cannot write: is a directory");
    // A device is never replaced by a file, as on POSIX systems.
    if (exists && (attributes & FILE_ATTRIBUTE_DEVICE)) throw FileError(path, "cannot write: not a regular file");
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) throw FileError(path, "cannot write: the file is read-only");

    // The replacement keeps the old file's hidden, system and archive flags.
    const DWORD kept = exists ? attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE)
                              : FILE_ATTRIBUTE_NORMAL;
    TemporaryFile temporary(path, target, kept ? kept : FILE_ATTRIBUTE_NORMAL);
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t done = 0; done < size;) {
        const DWORD chunk = size - done > 0x40000000 ? 0x40000000 : DWORD(size - done);
        DWORD wrote = 0;
        if (Fails(AtomicWriteStep::Write, [&] {
                return ::WriteFile(temporary.Handle(), bytes + done, chunk, &wrote, nullptr) && wrote == chunk;
            }))
            throw FileError(path, "write failed: " + SystemErrorText(LastFailure(ERROR_DISK_FULL)));
        done += wrote;
    }
    // On the disk before it takes the old file's place: a power cut must not leave an empty file.
    if (Fails(AtomicWriteStep::Sync, [&] { return ::FlushFileBuffers(temporary.Handle()) != 0; }))
        throw FileError(path, "cannot flush to the disk: " + SystemErrorText(LastFailure(ERROR_WRITE_FAULT)));
    if (Fails(AtomicWriteStep::Close, [&] { return temporary.Close(); }))
        throw FileError(path, "write failed: " + SystemErrorText(LastFailure(ERROR_WRITE_FAULT)));
    if (Fails(AtomicWriteStep::Rename, [&] {
            return ::MoveFileExW(temporary.Name().c_str(), target.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        }))
        throw FileError(path, "cannot replace: " + SystemErrorText(LastFailure(ERROR_WRITE_FAULT)));
    temporary.Keep();
}

}  // namespace wendry
