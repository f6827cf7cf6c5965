#pragma once
// Errors that reach the top of the program. Every file error names the file and says what
// failed; the program entry shows the message and exits with status 1.
#include <stdexcept>
#include <string>

namespace wendry {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file could not be opened, read or written: "<path>: <what failed>", the path with this
// system's separators (DisplayPath); Path() is the name as given.
class FileError : public Exception {
public:
    FileError(const std::string& path, const std::string& what);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

}  // namespace wendry
