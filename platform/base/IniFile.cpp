// The INI reader and writer: the file is held as lines with their own line ends, so that a
// write changes exactly one line (or adds one or two) and the rest is written back unchanged.
#include "platform/base/IniFile.h"

#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/Number.h"

namespace wendry {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// "[name]" (blanks around allowed; the name ends at the last ']') gives true and the trimmed
// name. A line with '[' but no ']' is not a section header, as Windows reads it.
bool SectionName(std::string_view line, std::string_view& name) {
    const std::string_view s = Trim(line);
    if (s.empty() || s.front() != '[') return false;
    const size_t close = s.rfind(']');
    if (close == std::string_view::npos) return false;
    name = Trim(s.substr(1, close - 1));
    return true;
}

// "key = value": the trimmed text before the first '=' and after it.
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    key = Trim(line.substr(0, equals));
    value = Trim(line.substr(equals + 1));
    return !key.empty();
}

// Values must stay on their line: line breaks and NULs in a value written become spaces.
std::string OneLine(std::string_view value) {
    std::string result(value);
    for (char& c : result)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return result;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    if (!FileExists(path_)) return;
    FileStream stream(path_);
    if (stream.Size() > MaxFileSize)
        throw FileError(path_, "too large for a settings file (" + std::to_string(stream.Size()) + " bytes; at most " +
                                   std::to_string(MaxFileSize) + ")");
    std::vector<uint8_t> bytes(static_cast<size_t>(stream.Size()));
    if (!bytes.empty()) stream.Read(bytes.data(), bytes.size());
    Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

IniFile IniFile::FromText(std::string_view text) {
    IniFile ini;
    ini.Parse(text);
    return ini;
}

void IniFile::Parse(std::string_view text) {
    // Windows editors (Notepad among them) may begin a UTF-8 file with a byte-order mark; read
    // as text it would hide the first section header. It is set aside and written back.
    constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
    byteOrderMark_ = text.substr(0, ByteOrderMark.size()) == ByteOrderMark;
    if (byteOrderMark_) text.remove_prefix(ByteOrderMark.size());
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        Line line{std::string(text.substr(start, end - start)), ""};
        if (end < text.size()) {
            const size_t endingLength = (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
            line.ending = std::string(text.substr(end, endingLength));
            end += endingLength;
        }
        lines_.push_back(std::move(line));
        start = end;
    }
}

IniFile::Found IniFile::Find(std::string_view section, std::string_view key) const {
    Found found;
    const std::string_view wantedSection = Trim(section), wantedKey = Trim(key);
    for (size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (SectionName(lines_[i].text, name) && SameName(name, wantedSection)) {
            found.sectionLine = i;
            break;
        }
    }
    if (found.sectionLine == npos) return found;
    size_t i = found.sectionLine + 1;
    for (; i < lines_.size(); ++i) {
        std::string_view name, value;
        if (SectionName(lines_[i].text, name)) break;
        if (found.keyLine == npos && KeyValue(lines_[i].text, name, value) && SameName(name, wantedKey))
            found.keyLine = i;
    }
    found.sectionEnd = i;
    return found;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
    return Find(section, key).keyLine != npos;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
    const Found found = Find(section, key);
    if (found.keyLine == npos) return std::string(fallback);
    std::string_view name, value;
    KeyValue(lines_[found.keyLine].text, name, value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const {
    return Number::ParseIntDef(ReadString(section, key, ""), fallback);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const {
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double fallback) const {
    double value;
    return Number::TryParseFloat(ReadString(section, key, ""), value) ? value : fallback;
}

std::string IniFile::NewLineEnding() const {
    // New lines follow the file's own convention: the first line end it uses.
    for (const Line& line : lines_)
        if (!line.ending.empty()) return line.ending;
    return "\n";
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string keyName(Trim(key)), sectionName(Trim(section));
    const std::string newValue = OneLine(value);
    const Found found = Find(sectionName, keyName);
    const std::string ending = NewLineEnding();
    if (found.keyLine != npos) {
        // In place: keep the key as the file spells it, replace what follows the '='.
        Line& line = lines_[found.keyLine];
        std::string_view name, oldValue;
        KeyValue(line.text, name, oldValue);
        line.text = std::string(name) + "=" + newValue;
    } else {
        // A line added after a last line without a line end must not join it.
        auto terminateBefore = [&](size_t index) {
            if (index > 0 && lines_[index - 1].ending.empty()) lines_[index - 1].ending = ending;
        };
        if (found.sectionLine != npos) {
            size_t last = found.sectionEnd;
            while (last > found.sectionLine + 1 && Trim(lines_[last - 1].text).empty()) --last;
            terminateBefore(last);
            lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last), Line{keyName + "=" + newValue, ending});
        } else {
            terminateBefore(lines_.size());
            lines_.push_back(Line{"[" + sectionName + "]", ending});
            lines_.push_back(Line{keyName + "=" + newValue, ending});
        }
    }
    Save();
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, Number::FormatFloat(value));
}

std::string IniFile::Text() const {
    std::string text = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
    for (const Line& line : lines_) text += line.text + line.ending;
    return text;
}

void IniFile::Save() const {
    if (!deferWrites_) UpdateFile();
}

void IniFile::UpdateFile() const {
    if (path_.empty()) return;
    const std::string text = Text();
    WriteFileAtomically(path_, text.data(), text.size());
}

}  // namespace wendry
