#pragma once
// Linked programs kept on disk between runs (GL_ARB_get_program_binary, core since 4.1 and
// offered by Mesa on 3.3 contexts), internal to platform/gpu. The first GLSL compile in a
// process wakes the driver's whole compiler (about 90 ms and 8 MB on llvmpipe); a start that
// finds every program of the previous run here compiles nothing.
//
// One file holds every program, keyed on the driver (GL_VENDOR, GL_RENDERER, GL_VERSION,
// GL_SHADING_LANGUAGE_VERSION) and on a hash of each stage's GLSL source. It also lists the
// sources that compiled on this driver (a shader made at start-up may be drawn with only later),
// so the device may put off compiling such a stage until a program that uses it is not found. The file is read once, whole, checked
// (magic, version, bounds of every field, checksum) and ignored when anything is wrong: it is a
// cache, so a damaged, foreign or stale one costs only the compiles. A binary the driver no
// longer accepts is dropped and linked again from source. The file is written (atomically, with
// platform/base's WriteFileAtomically) when the device lets go of its programs, if anything
// changed. Without a file name (tests, tools) nothing is read or written.
#include "platform/gpu/GlApi.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace wendry::gpu {

// FNV-1a, 64-bit, of a stage's source: the key of a stage in the file.
uint64_t GlSourceHash(std::string_view source);

struct GlProgramBinary {
    uint64_t vertexHash = 0, pixelHash = 0;
    uint32_t format = 0;
    std::vector<uint8_t> bytes;
};

// The file's layout, kept apart from GL so that tests can damage it byte by byte:
//   "TWPB", u32 version, u32 driver length, driver text, u32 count,
//   count x {u64 vertex hash, u64 pixel hash, u32 format, u32 length, bytes},
//   u32 stage count, stage count x u64 source hash (compiled stages),
//   u64 FNV-1a of everything before it. Little-endian.
std::vector<uint8_t> SerializeProgramBinaries(const std::string& driver, const std::vector<GlProgramBinary>& programs,
                                              const std::vector<uint64_t>& stages = {});
// False (out and stages left empty) unless bytes is a whole, undamaged file written for this driver.
bool ParseProgramBinaries(const std::vector<uint8_t>& bytes, const std::string& driver,
                          std::vector<GlProgramBinary>& out, std::vector<uint64_t>* stages = nullptr);

class GlProgramBinaryCache {
public:
    // One per process: every device of a process runs on the same driver.
    static GlProgramBinaryCache& Shared();

    // The file to read and write; empty turns the cache off. The file is (re)read at the next Open.
    void SetFile(const std::string& path);
    // With a context current: learns the driver and, once per SetFile, reads the file.
    void Open();
    // Whether a stage with this source hash compiled on this driver before.
    bool Knows(uint64_t stageHash) const;
    // A stage compiled: the next start need not compile it up front.
    void NoteCompiled(uint64_t stageHash);
    // Gives `program` the stored binary of the pair; false when there is none or the driver
    // refuses it (the entry is then dropped and the caller links from source).
    bool Load(uint64_t vertexHash, uint64_t pixelHash, GLuint program);
    // Keeps the binary of a program just linked (asked for with GL_PROGRAM_BINARY_RETRIEVABLE_HINT).
    void Store(uint64_t vertexHash, uint64_t pixelHash, GLuint program);
    // Writes the file when programs were added or dropped. Never throws: a failure is one line
    // on stderr, and the next start compiles again.
    void Save();

    bool Enabled() const { return !path_.empty() && supported_; }
    // Counts since the last SetFile, for tests and benchmarks.
    uint32_t Loaded() const { return loaded_; }
    uint32_t Stored() const { return stored_; }
    bool ReadFromFile() const { return readFromFile_; }
    const std::string& Driver() const { return driver_; }  // the key the file is written for

private:
    GlProgramBinary* Find(uint64_t vertexHash, uint64_t pixelHash);

    std::string path_;
    std::string driver_;
    bool opened_ = false, supported_ = false, dirty_ = false, readFromFile_ = false;
    std::vector<GlProgramBinary> programs_;
    std::unordered_set<uint64_t> stages_;
    uint32_t loaded_ = 0, stored_ = 0;
};

}  // namespace wendry::gpu
