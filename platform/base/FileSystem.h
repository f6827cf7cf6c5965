#pragma once
// The few file-system calls that differ between systems, behind one interface for the readers
// and writers above them (FileStream, MappedFile, the sound sources, the journal writer).
// Every name here is a native path as NativePath makes it, in UTF-8 on every system: the
// Windows side converts it to UTF-16 for the wide API, so any name a user can give a folder
// works, whatever the system's code page.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace wendry {

// Unreachable: the name cannot be looked up for another reason than a missing file (a loop of
// symbolic links, a folder on the way that may not be searched).
enum class FileKind { Missing, Regular, Directory, Other, Unreachable };

// What the path names, following links; size (when asked) is set for a regular file, reason
// (when asked) for an unreachable one, in the system's words ("Too many levels of symbolic
// links").
FileKind NativeFileKind(const std::string& native, uint64_t* size = nullptr, std::string* reason = nullptr);
// fopen with a UTF-8 name; mode as for fopen ("rb", "wb"). nullptr with errno set on failure.
std::FILE* OpenNativeFile(const std::string& native, const char* mode);
// fseek beyond 2 GiB on every system (long is 32 bits on Windows).
bool SeekNativeFile(std::FILE* file, uint64_t position);
// Whether a name starts at a root ("/x" here; "C:\x", "\\server\x" or "\x" on Windows).
bool IsAbsoluteNativePath(std::string_view path);
// The separator NativePath writes: '/' here, '\\' on Windows.
char NativeSeparator();
// Whether a process of that id may be running (this one included): false only when the system
// says there is none, so that a file another running copy may still be writing is never taken
// for a leftover.
bool ProcessIsRunning(unsigned long long processId);

// The system calls of WriteFileAtomically, in the order it makes them (Sync flushes the new
// file to the disk; SyncFolder, POSIX only, the folder entry the rename changed).
enum class AtomicWriteStep { Create, Write, Sync, Close, Rename, SyncFolder };
// For tests: called before each step; a non-zero result makes the step fail with that system
// error code (errno here, a GetLastError code on Windows), as a full or failing disk would.
// An empty function (the default) removes the hook. Never set by the game.
using AtomicWriteFault = std::function<int(AtomicWriteStep)>;
void SetAtomicWriteFault(AtomicWriteFault fault);
// The hook's answer for one step (0 without a hook); used by the platform files.
int AtomicWriteFaultAt(AtomicWriteStep step);

// std::filesystem::path to and from UTF-8. path::string() speaks the system's code page on
// Windows, which cannot hold every name; these never lose a character.
inline std::string Utf8Path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
inline std::filesystem::path PathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace wendry
