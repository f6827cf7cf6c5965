#pragma once
// A read-only memory mapping of a whole file: the bytes are used in place instead of being
// copied. An empty, missing or unreadable file gives an empty mapping (Data() null, Size() 0),
// never an error: callers that need one check Data().
#include <cstddef>
#include <cstdint>
#include <string>

namespace wendry {

class MappedFile {
public:
    explicit MappedFile(const std::string& path);  // game-style paths ("data\shader\x.bin") work too
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const uint8_t* Data() const { return data_; }
    size_t Size() const { return size_; }

private:
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace wendry
