#pragma once
// The settings-file reader and writer, with the private-profile behaviour of the Win32 INI
// functions:
//   * section and key names match without regard to (ASCII) case; names and values are
//     trimmed; a value in matching double or single quotes loses them;
//   * the first section of a name and the first key of a name in it win when names repeat;
//   * a write replaces the value in place and keeps every other line byte for byte, each line
//     with its own line end; a missing key goes after the last non-blank line of its section; a
//     missing section goes at the end of the file;
//   * every write goes to the file at once (or, deferred, several in one go), through a file
//     written beside it and renamed over it, so a crash never leaves a truncated settings file.
// A missing file reads as empty; it is created by the first write. A UTF-8 byte-order mark at
// the start (Windows editors write one) is skipped when reading and kept when writing. A file
// larger than any settings file (MaxFileSize) is refused unread: held as lines, 50 MB of blank
// ones took gigabytes and seconds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wendry {

class IniFile {
public:
    static constexpr uint64_t MaxFileSize = 64 * 1024;

    // Reads the file now; throws FileError when it exists but cannot be read, or is larger
    // than MaxFileSize.
    explicit IniFile(std::string path);
    // An in-memory file (tools, fuzzing): reads the text; writes change only Text().
    static IniFile FromText(std::string_view text);

    const std::string& FileName() const { return path_; }

    bool ValueExists(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // Missing, empty or not an integer: the fallback.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;
    double ReadFloat(std::string_view section, std::string_view key, double fallback) const;

    // Each write updates the file at once (unless DeferWrites was called); throws FileError
    // when it cannot be written.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteFloat(std::string_view section, std::string_view key, double value);

    // From now on writes change only the text, and UpdateFile puts all of them into the file in
    // one replace: several values written one replace each would leave the file half updated
    // when the program is killed between two of them.
    void DeferWrites() { deferWrites_ = true; }
    // Writes the text as it stands, in one replace; throws FileError when it cannot be written.
    void UpdateFile() const;

    // The file's text as it stands (the last write, or what was read), byte-order mark included.
    std::string Text() const;

private:
    struct Line {
        std::string text;    // without its line end
        std::string ending;  // "\r\n", "\n", "\r" or "" for a last line without one
    };
    struct Found {
        size_t sectionLine = npos;  // index of the "[section]" line
        size_t sectionEnd = 0;      // one past the section's last line
        size_t keyLine = npos;
    };
    static constexpr size_t npos = static_cast<size_t>(-1);

    IniFile() = default;
    void Parse(std::string_view text);
    Found Find(std::string_view section, std::string_view key) const;
    std::string NewLineEnding() const;
    void Save() const;

    std::string path_;  // empty for an in-memory file
    std::vector<Line> lines_;
    bool byteOrderMark_ = false;  // the file began with EF BB BF
    bool deferWrites_ = false;
};

}  // namespace wendry
