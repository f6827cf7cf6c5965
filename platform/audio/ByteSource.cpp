// Memory copies and file windows behind one small reader (see ByteSource.h).
#include "platform/audio/ByteSource.h"

#include <algorithm>
#include <cstring>

#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"

namespace wendry {

// An empty source results when size is 0 or data is null; it is still a valid object whose Read
// returns 0 at once.
std::unique_ptr<ByteSource> ByteSource::FromMemory(const void* data, size_t size) {
    std::unique_ptr<ByteSource> source(new ByteSource());
    if (size > 0 && data != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        source->memory_.assign(bytes, bytes + size);
    }
    // Size comes from the copy, so both empty cases above give 0.
    source->size_ = source->memory_.size();
    return source;
}

std::unique_ptr<ByteSource> ByteSource::FromFile(const std::string& utf8Path, uint64_t offset,
                                                 uint64_t length) {
    const std::string path = NativePath(utf8Path);
    uint64_t fileSize = 0;
    if (path.empty() || NativeFileKind(path, &fileSize) != FileKind::Regular) return nullptr;
    // A window starting exactly at the end is accepted and has size 0.
    if (offset > fileSize) return nullptr;
    const uint64_t available = fileSize - offset;
    // Length 0 or too long is clipped to the rest of the file: with a 1000-byte file and offset
    // 200, length 0 or 5000 both become 800.
    if (length == 0 || length > available) length = available;
    std::FILE* file = OpenNativeFile(path, "rb");
    if (!file) return nullptr;
    std::unique_ptr<ByteSource> source(new ByteSource());
    source->file_ = file;
    source->base_ = offset;
    source->size_ = length;
    // This puts the file at base_, where Read expects it. On failure, dropping source closes the
    // file through the destructor.
    if (!source->Seek(0)) return nullptr;
    return source;
}

ByteSource::~ByteSource() {
    if (file_) std::fclose(file_);
}

size_t ByteSource::Read(void* buffer, size_t count) {
    // Read never passes the window, even when the file goes on past it.
    const uint64_t left = size_ - position_;
    if (count > left) count = static_cast<size_t>(left);
    if (count == 0) return 0;
    size_t got = 0;
    if (file_) {
        got = std::fread(buffer, 1, count, file_);
    } else {
        std::memcpy(buffer, memory_.data() + position_, count);
        got = count;
    }
    // A short fread advances the position only by what arrived, so Tell stays in step with the
    // file.
    position_ += got;
    return got;
}

bool ByteSource::Seek(uint64_t position) {
    if (position > size_) return false;
    // Positions are relative to the window; the file is moved to base_ + position.
    if (file_ && !SeekNativeFile(file_, base_ + position)) return false;
    position_ = position;
    return true;
}

bool ByteSource::ReadAll(std::vector<uint8_t>& out) {
    if (!Seek(0)) return false;
    out.resize(static_cast<size_t>(size_));
    // A short read, such as a file that shrank on disk, makes the whole read fail.
    return Read(out.data(), out.size()) == out.size();
}

bool ByteSource::ReadTail(size_t count, std::vector<uint8_t>& out) {
    // With size 100, a count of 30 starts at 70 and reads 30 bytes; a count of 200 starts at 0 and
    // reads all 100.
    const uint64_t start = size_ > count ? size_ - count : 0;
    if (!Seek(start)) return false;
    out.resize(static_cast<size_t>(size_ - start));
    const bool ok = Read(out.data(), out.size()) == out.size();
    // The source is put back at the start even when the read fell short, so the next reader begins
    // at 0.
    return Seek(0) && ok;
}

}  // namespace wendry
