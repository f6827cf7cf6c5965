#pragma once
// A fresh temporary directory for one test, removed with everything in it afterwards, and
// small whole-file helpers.
#include <string>

namespace wendry::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A new, empty folder named <prefix>-<random> in the system's temporary folder (UTF-8 path).
std::string MakeTempFolder(const char* prefix);

std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

}  // namespace wendry::test
