#pragma once
// Random-access bytes of a sound file for the decoders: either a copy held in memory or a
// window (offset, length) of a file on disk that is read as the decoder asks. The music stream
// reads its file through this while it plays, so nothing larger than a read chunk is held.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace wendry {

class ByteSource {
public:
    // A copy of size bytes at data.
    static std::unique_ptr<ByteSource> FromMemory(const void* data, size_t size);
    // Bytes [offset, offset + length) of the file (length 0: to its end). nullptr when the file
    // cannot be opened or the window lies outside it.
    static std::unique_ptr<ByteSource> FromFile(const std::string& utf8Path, uint64_t offset,
                                                uint64_t length);
    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    size_t Read(void* buffer, size_t count);  // up to count bytes; 0 at the end
    bool Seek(uint64_t position);             // false beyond the end
    uint64_t Tell() const { return position_; }
    uint64_t Size() const { return size_; }

    // Reads everything from the start (for whole-sample decoding).
    bool ReadAll(std::vector<uint8_t>& out);
    // The last count bytes (fewer when the source is shorter).
    bool ReadTail(size_t count, std::vector<uint8_t>& out);

private:
    ByteSource() = default;
    std::vector<uint8_t> memory_;
    std::FILE* file_ = nullptr;
    uint64_t base_ = 0;  // offset of the window in the file
    uint64_t size_ = 0;
    uint64_t position_ = 0;
};

}  // namespace wendry
