#pragma once
// Whole-file and streamed reading and writing for the game's data files.
// Paths are UTF-8; the game names its data files with backslashes ("data\texture\ship.tga"),
// which NativePath turns into this system's separators. A relative path names a file in the
// game's folder once the program has set one (SetGameFolder), so the data is found wherever the
// game was started from; until then, and in tools and tests, it is relative to the working
// directory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace wendry {

std::string NativePath(std::string_view path);
// The name as messages show it: a game-style name's backslashes become this system's separator
// ("data/particle/spark.pee" here), without the game folder NativePath puts in front.
std::string DisplayPath(std::string_view path);
// The folder relative paths are resolved against ("" restores the working directory).
void SetGameFolder(const std::string& folder);
bool FileExists(const std::string& path);

// Reads the whole file; throws FileError ("not found", "read failed") naming the file.
std::vector<uint8_t> ReadWholeFile(const std::string& path);

// Writes a temporary file beside the target, flushes it to the disk and renames it over the
// target, so a crash or a power cut leaves the old file or the new one, never a truncated one.
// The temporary file has a name of its own, made exclusively, so that two copies of the game
// writing the same file at once never share it; it is removed on every failure (a full disk
// leaves the old file and nothing beside it).
// A symbolic link is followed: the file it points to is replaced, the link stays. A replaced
// file keeps its mode. A file the user may not
// write, or that nobody may write, is not replaced: FileError "cannot write: the file is
// read-only"; nor is a name that is, or links to, anything but a regular file (a device, a
// pipe, a folder): "not a regular file". Throws FileError naming the path for every failure.
void WriteFileAtomically(const std::string& path, const void* data, size_t size);

// Sequential reader over an open file. Read() of more bytes than remain throws
// FileError(path, "read beyond end of file").
class FileStream {
public:
    explicit FileStream(const std::string& path);  // opens for reading; throws FileError
    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    void Read(void* buffer, size_t count);
    uint64_t Size() const { return size_; }
    uint64_t Position() const { return position_; }
    void Seek(uint64_t position);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
};

}  // namespace wendry
