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
// cache, so a damaged, foreign or stale one costs only the compiles. Its size is checked before
// it is read: a file larger than any cache of ours is not read at all. A binary the driver no
// longer accepts is dropped and linked again from source. The file is written (atomically, with
// platform/base's WriteFileAtomically) when the device lets go of its programs, if anything
// changed. Without a file name (tests, tools) nothing is read or written.
//
// Our checks cannot tell a binary that crashes the driver from a good one (a file damaged with
// its checksums made anew passes them; so may a driver bug), and such a crash would repeat at
// every start. So the cache marks itself in use (an empty "<file>.inuse" beside it) before the
// first stored binary goes to the driver, and clears the mark once frames drawn with it have been
// presented (or the device lets go of its programs). A start that finds the mark knows the last
// one died with binaries untried: it deletes the file without reading it and builds it anew.
// (A second copy of the game started meanwhile takes the first one's mark for such a death; that
// costs it one start's compiles.)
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
    // A frame drawn with the loaded binaries is on screen; a few in a row clear the in-use mark.
    void FramePresented();
    // Clears the in-use mark, then writes the file when programs were added or dropped. Never
    // throws: a failure is one line on stderr, and the next start compiles again.
    void Save();

    bool Enabled() const { return !path_.empty() && supported_; }
    // Counts since the last SetFile, for tests and benchmarks.
    uint32_t Loaded() const { return loaded_; }
    uint32_t Stored() const { return stored_; }
    bool ReadFromFile() const { return readFromFile_; }
    uint64_t BytesRead() const { return bytesRead_; }  // from the file
    const std::string& Driver() const { return driver_; }  // the key the file is written for

    // Frames presented after the last binary was loaded before the mark is cleared: the draws
    // of a frame have run once it is presented, a threaded driver's a frame or two later.
    static constexpr uint32_t kFramesToTrust = 3;

private:
    GlProgramBinary* Find(uint64_t vertexHash, uint64_t pixelHash);
    bool Mark();
    void Unmark();
    // Deletes the file if a start died while using it; false when the file must not be read.
    bool TrustAfterLastStart();

    std::string path_;
    std::string driver_;
    std::string markPath_;
    bool opened_ = false, supported_ = false, dirty_ = false, readFromFile_ = false;
    bool marked_ = false, staleMark_ = false;  // this run's mark; a dead start's, kept
    uint32_t framesSinceLoad_ = 0;
    std::vector<GlProgramBinary> programs_;
    std::unordered_set<uint64_t> stages_;
    uint32_t loaded_ = 0, stored_ = 0;
    uint64_t bytesRead_ = 0;
};

}  // namespace wendry::gpu
