// The on-disk program cache: the file's layout and checks, and the GL calls that fill and use it.
#include "platform/gpu/GlProgramBinaryCache.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"
#include "platform/gpu/D3D9.h"
#include "platform/gpu/GlProfile.h"

namespace wendry::gpu {
namespace {

constexpr char kMagic[4] = {'T', 'W', 'P', 'B'};
// Raised whenever what a stored program depends on besides its two sources changes (the
// attribute and output bindings GlProgramCache makes before linking).
constexpr uint32_t kVersion = 1;
// Far above what the game's few programs take; a larger file is not ours.
constexpr size_t kMaxFileBytes = size_t(64) << 20;
constexpr uint32_t kMaxPrograms = 4096;

uint64_t Fnv1a(const uint8_t* data, size_t size) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 0x100000001b3ull;
    return hash;
}

void Put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// Reads fields front to back; every read checks that the bytes are there.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Take(size_t bytes, const uint8_t*& at) {
        if (bytes > size_ - position_) return false;
        at = data_ + position_;
        position_ += bytes;
        return true;
    }
    bool Number(uint64_t& value, int bytes) {
        const uint8_t* at = nullptr;
        if (!Take(size_t(bytes), at)) return false;
        value = 0;
        for (int i = 0; i < bytes; ++i) value |= uint64_t(at[i]) << (8 * i);
        return true;
    }
    bool AtEnd() const { return position_ == size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

std::string DriverKey() {
    std::string key;
    for (const GLenum name : {GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION}) {
        const GLubyte* text = glGetString(name);
        key += text ? reinterpret_cast<const char*>(text) : "?";
        key += '\n';
    }
    return key;
}

}  // namespace

uint64_t GlSourceHash(std::string_view source) {
    return Fnv1a(reinterpret_cast<const uint8_t*>(source.data()), source.size());
}

std::vector<uint8_t> SerializeProgramBinaries(const std::string& driver, const std::vector<GlProgramBinary>& programs,
                                              const std::vector<uint64_t>& stages) {
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    Put(out, kVersion, 4);
    Put(out, driver.size(), 4);
    out.insert(out.end(), driver.begin(), driver.end());
    Put(out, programs.size(), 4);
    for (const GlProgramBinary& program : programs) {
        Put(out, program.vertexHash, 8);
        Put(out, program.pixelHash, 8);
        Put(out, program.format, 4);
        Put(out, program.bytes.size(), 4);
        out.insert(out.end(), program.bytes.begin(), program.bytes.end());
    }
    Put(out, stages.size(), 4);
    for (const uint64_t stage : stages) Put(out, stage, 8);
    Put(out, Fnv1a(out.data(), out.size()), 8);
    return out;
}

bool ParseProgramBinaries(const std::vector<uint8_t>& bytes, const std::string& driver,
                          std::vector<GlProgramBinary>& out, std::vector<uint64_t>* stages) {
    out.clear();
    if (stages) stages->clear();
    if (bytes.size() < 8 + 4 || bytes.size() > kMaxFileBytes) return false;
    // The checksum first: a damaged file is refused before any of its counts is believed.
    const size_t body = bytes.size() - 8;
    uint64_t checksum = 0;
    for (int i = 0; i < 8; ++i) checksum |= uint64_t(bytes[body + size_t(i)]) << (8 * i);
    if (checksum != Fnv1a(bytes.data(), body)) return false;

    Reader reader(bytes.data(), body);
    const uint8_t* at = nullptr;
    uint64_t version = 0, driverLength = 0, count = 0;
    if (!reader.Take(4, at) || std::memcmp(at, kMagic, 4) != 0) return false;
    if (!reader.Number(version, 4) || version != kVersion) return false;
    if (!reader.Number(driverLength, 4) || !reader.Take(size_t(driverLength), at)) return false;
    if (std::string_view(reinterpret_cast<const char*>(at), size_t(driverLength)) != driver) return false;
    if (!reader.Number(count, 4) || count > kMaxPrograms) return false;
    std::vector<GlProgramBinary> programs(static_cast<size_t>(count));
    for (GlProgramBinary& program : programs) {
        uint64_t format = 0, length = 0;
        if (!reader.Number(program.vertexHash, 8) || !reader.Number(program.pixelHash, 8) ||
            !reader.Number(format, 4) || !reader.Number(length, 4) || length == 0 || !reader.Take(size_t(length), at))
            return false;
        program.format = uint32_t(format);
        program.bytes.assign(at, at + length);
    }
    uint64_t stageCount = 0;
    if (!reader.Number(stageCount, 4) || stageCount > kMaxPrograms * 2) return false;
    std::vector<uint64_t> compiled(static_cast<size_t>(stageCount));
    for (uint64_t& stage : compiled)
        if (!reader.Number(stage, 8)) return false;
    if (!reader.AtEnd()) return false;
    out = std::move(programs);
    if (stages) *stages = std::move(compiled);
    return true;
}

GlProgramBinaryCache& GlProgramBinaryCache::Shared() {
    static GlProgramBinaryCache cache;
    return cache;
}

void GlProgramBinaryCache::SetFile(const std::string& path) {
    if (marked_) Unmark();
    path_ = path;
    markPath_ = path.empty() ? std::string() : path + ".inuse";
    opened_ = dirty_ = readFromFile_ = staleMark_ = false;
    framesSinceLoad_ = 0;
    programs_.clear();
    stages_.clear();
    loaded_ = stored_ = 0;
    bytesRead_ = 0;
}

void GlProgramBinaryCache::Open() {
    if (opened_ || path_.empty()) return;
    opened_ = true;
    // A driver without binary formats (an ES context may have none, WebGL never has any) runs
    // without the cache.
    supported_ = ProgramBinariesAvailable();
    if (!supported_) return;
    driver_ = DriverKey();
    if (!TrustAfterLastStart()) {
        dirty_ = true;  // made anew at the next Save
        return;
    }
    std::vector<uint8_t> bytes;
    bool present = false;
    try {
        if (FileExists(path_)) {
            present = true;
            FileStream file(path_);
            // The size first: an oversized file would cost its whole size in memory to be refused.
            if (file.Size() <= kMaxFileBytes) {
                bytes.resize(size_t(file.Size()));
                file.Read(bytes.data(), bytes.size());
                bytesRead_ += bytes.size();
            }
        }
    } catch (const std::exception&) {
        bytes.clear();  // unreadable: as if there were none
    }
    std::vector<uint64_t> compiled;
    readFromFile_ = ParseProgramBinaries(bytes, driver_, programs_, &compiled);
    stages_.insert(compiled.begin(), compiled.end());
    // A file that was there but is not usable is replaced at the next Save.
    dirty_ = present && !readFromFile_;
    for (const GlProgramBinary& program : programs_) {
        stages_.insert(program.vertexHash);
        stages_.insert(program.pixelHash);
    }
}

bool GlProgramBinaryCache::TrustAfterLastStart() {
    if (!FileExists(markPath_)) return true;
    std::fprintf(stderr,
                 "GL device: the last start ended while its stored programs were untried; %s is deleted unread "
                 "and made again\n",
                 path_.c_str());
    std::error_code error;
    std::filesystem::remove(PathFromUtf8(NativePath(path_)), error);
    if (error) {
        // The mark stays until a new file replaces this one, so no start reads it meanwhile.
        std::fprintf(stderr, "GL device: %s cannot be deleted: %s\n", path_.c_str(), error.message().c_str());
        staleMark_ = true;
        return false;
    }
    std::filesystem::remove(PathFromUtf8(NativePath(markPath_)), error);
    return false;
}

bool GlProgramBinaryCache::Mark() {
    framesSinceLoad_ = 0;
    if (marked_) return true;
    // Made before the driver sees any stored binary: if one of them brings the process down, the
    // mark is what the next start finds.
    std::FILE* file = OpenNativeFile(NativePath(markPath_), "wb");
    if (!file || std::fclose(file) != 0) {
        std::fprintf(stderr, "GL device: %s cannot be made (%s); the stored programs are not used\n", markPath_.c_str(),
                     std::strerror(errno));
        programs_.clear();
        return false;
    }
    marked_ = true;
    return true;
}

void GlProgramBinaryCache::Unmark() {
    marked_ = false;
    std::error_code error;
    std::filesystem::remove(PathFromUtf8(NativePath(markPath_)), error);
    if (error)
        std::fprintf(stderr, "GL device: %s cannot be deleted (%s); the next start makes the program cache anew\n",
                     markPath_.c_str(), error.message().c_str());
}

void GlProgramBinaryCache::FramePresented() {
    if (marked_ && ++framesSinceLoad_ >= kFramesToTrust) Unmark();
}

bool GlProgramBinaryCache::Knows(uint64_t stageHash) const { return Enabled() && stages_.count(stageHash) != 0; }

void GlProgramBinaryCache::NoteCompiled(uint64_t stageHash) {
    if (Enabled() && stages_.insert(stageHash).second) dirty_ = true;
}

GlProgramBinary* GlProgramBinaryCache::Find(uint64_t vertexHash, uint64_t pixelHash) {
    for (GlProgramBinary& program : programs_)
        if (program.vertexHash == vertexHash && program.pixelHash == pixelHash) return &program;
    return nullptr;
}

bool GlProgramBinaryCache::Load(uint64_t vertexHash, uint64_t pixelHash, GLuint program) {
    if (!Enabled()) return false;
    GlProgramBinary* stored = Find(vertexHash, pixelHash);
    if (!stored || !Mark()) return false;
    if (LoadProgramBinary(program, stored->format, stored->bytes.data(), GLsizei(stored->bytes.size()))) {
        ++loaded_;
        return true;
    }
    // Another build of the driver under the same name, or bytes the driver finds wrong.
    programs_.erase(programs_.begin() + (stored - programs_.data()));
    dirty_ = true;
    return false;
}

void GlProgramBinaryCache::Store(uint64_t vertexHash, uint64_t pixelHash, GLuint program) {
    if (!Enabled()) return;
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0) return;
    GlProgramBinary binary{vertexHash, pixelHash, 0, std::vector<uint8_t>(size_t(length))};
    GLenum format = 0;
    const GLsizei written = GetProgramBinaryBytes(program, length, format, binary.bytes.data());
    if (written <= 0) return;
    binary.bytes.resize(size_t(written));
    binary.format = format;
    if (GlProgramBinary* old = Find(vertexHash, pixelHash)) {
        *old = std::move(binary);
    } else {
        programs_.push_back(std::move(binary));
    }
    stages_.insert(vertexHash);
    stages_.insert(pixelHash);
    ++stored_;
    dirty_ = true;
}

void GlProgramBinaryCache::Save() {
    // The device lets go of its programs: whatever it loaded has drawn, or never will.
    if (marked_) Unmark();
    if (!dirty_ || !Enabled()) return;
    dirty_ = false;
    try {
        std::error_code error;
        std::filesystem::create_directories(PathFromUtf8(path_).parent_path(), error);
        const std::vector<uint8_t> bytes =
            SerializeProgramBinaries(driver_, programs_, std::vector<uint64_t>(stages_.begin(), stages_.end()));
        WriteFileAtomically(path_, bytes.data(), bytes.size());
        if (staleMark_) {
            // The file the mark stood for is gone: this run's programs replaced it.
            staleMark_ = false;
            std::filesystem::remove(PathFromUtf8(NativePath(markPath_)), error);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "GL device: the program cache was not saved (the next start compiles again): %s\n",
                     error.what());
    }
}

}  // namespace wendry::gpu

namespace wendry {
void SetWendryProgramCacheFile(const char* path) { gpu::GlProgramBinaryCache::Shared().SetFile(path ? path : ""); }
}  // namespace wendry
