// The 264-byte effect record: every field at its documented offset, gaps written as zeros and
// ignored on reading, the stored template reference ignored; effect files of every length.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "particles/Particle.h"
#include "particles/ParticleEngine.h"
#include "platform/base/Exception.h"

namespace wendry {
namespace {

// A record whose every field holds a value no other field holds.
TParticle DistinctRecord() {
    TParticle p;
    p.X = 1.5; p.Y = 2.5; p.SpreadX = 3; p.SpreadY = 4; p.BaseX = 5.5; p.BaseY = 6.5;
    p.Color = 0x11223344; p.ColorRDelta = 7.5f; p.ColorGDelta = 8.5f; p.ColorBDelta = 9.5f;
    p.ColorADelta = 10.5f; p.ColorR = 11.5f; p.ColorG = 12.5f; p.ColorB = 13.5f; p.ColorA = 14.5f;
    p.ColorStart = 0x55667788; p.ColorEnd = 0x99AABBCC; p.ColorTime = 15.5;
    p.AccelX = 16.5; p.AccelY = 17.5; p.AccelXMax = 18.5; p.AccelYMax = 19.5;
    p.SpeedX = 20.5; p.SpeedY = 21.5; p.SpeedXMax = 22.5; p.SpeedYMax = 23.5;
    p.Size = 24; p.SizeMax = 25; p.Life = 26.5; p.Frame = 27; p.Kind = 28; p.WaveX = 29;
    p.WaveXPhase = 30.5; p.WaveXAmp = 31.5; p.WaveXAmpDelta = 32.5; p.WaveY = 33;
    p.WaveYPhase = 34.5; p.WaveYAmp = 35.5; p.WaveYAmpDelta = 36.5; p.Reserved = 37.5;
    p.Converge = 38; p.Rate = 39; p.RateAccum = 40.5f;
    return p;
}

// Reads a T from any byte offset through memcpy, so unaligned offsets such as 181 or 253 are fine.
// For example, At<double>(b, 8) reads bytes 8 to 15 as Y.
template <typename T>
T At(const uint8_t* bytes, size_t offset) {
    T v;
    std::memcpy(&v, bytes + offset, sizeof v);
    return v;
}

// One expected field. The name is used in failure messages, offset and size mark the bytes the
// field claims in the coverage map, and matches compares those bytes with the same field of a
// given record.
struct FieldCase {
    const char* name;
    size_t offset;
    size_t size;
    std::function<bool(const TParticle&, const uint8_t*)> matches;
};

// #name stringizes the field and sizeof(T) gives its width. FIELD(Frame, 176, uint16_t) claims
// bytes 176 and 177 and compares At<uint16_t>(b, 176) with p.Frame.
#define FIELD(name, offset, T) \
    FieldCase { #name, offset, sizeof(T), [](const TParticle& p, const uint8_t* b) { return At<T>(b, offset) == p.name; } }

// Offsets as the file format documents them, written out independently of the code's table.
const std::vector<FieldCase> kFields = {
    FIELD(X, 0, double), FIELD(Y, 8, double), FIELD(SpreadX, 16, int32_t), FIELD(SpreadY, 20, int32_t),
    FIELD(BaseX, 24, double), FIELD(BaseY, 32, double), FIELD(Color, 40, uint32_t),
    FIELD(ColorRDelta, 44, float), FIELD(ColorGDelta, 48, float), FIELD(ColorBDelta, 52, float),
    FIELD(ColorADelta, 56, float), FIELD(ColorR, 60, float), FIELD(ColorG, 64, float),
    FIELD(ColorB, 68, float), FIELD(ColorA, 72, float), FIELD(ColorStart, 76, uint32_t),
    FIELD(ColorEnd, 80, uint32_t), FIELD(ColorTime, 88, double), FIELD(AccelX, 96, double),
    FIELD(AccelY, 104, double), FIELD(AccelXMax, 112, double), FIELD(AccelYMax, 120, double),
    FIELD(SpeedX, 128, double), FIELD(SpeedY, 136, double), FIELD(SpeedXMax, 144, double),
    FIELD(SpeedYMax, 152, double), FIELD(Size, 160, int32_t), FIELD(SizeMax, 164, int32_t),
    FIELD(Life, 168, double), FIELD(Frame, 176, uint16_t), FIELD(Kind, 180, uint8_t),
    FIELD(WaveX, 181, uint8_t), FIELD(WaveXPhase, 184, double), FIELD(WaveXAmp, 192, double),
    FIELD(WaveXAmpDelta, 200, double), FIELD(WaveY, 208, uint8_t), FIELD(WaveYPhase, 216, double),
    FIELD(WaveYAmp, 224, double), FIELD(WaveYAmpDelta, 232, double), FIELD(Reserved, 240, double),
    FIELD(Converge, 252, uint8_t), FIELD(Rate, 256, int32_t), FIELD(RateAccum, 260, float),
};
#undef FIELD

// Prefilling with 0xEE makes any byte the writer skips show as 0xEE instead of passing as a zero.
TEST(ParticleRecord, EveryFieldSitsAtItsOffsetAndGapsAreZero) {
    const TParticle p = DistinctRecord();
    uint8_t bytes[kParticleRecordSize];
    std::memset(bytes, 0xEE, sizeof bytes);
    WriteParticleRecord(p, bytes);

    // Each field marks its bytes, so two fields claiming the same byte fail. Whatever stays
    // unmarked must be written as 0, such as 84..87 between ColorEnd (80..83) and ColorTime (88),
    // and 248..251.
    std::vector<bool> covered(kParticleRecordSize, false);
    for (const FieldCase& f : kFields) {
        EXPECT_TRUE(f.matches(p, bytes)) << f.name << " at offset " << f.offset;
        for (size_t i = 0; i < f.size; ++i) {
            EXPECT_FALSE(covered[f.offset + i]) << f.name << " overlaps another field";
            covered[f.offset + i] = true;
        }
    }
    // Everything not covered by a field (the gaps and the template reference) is written as 0.
    for (size_t i = 0; i < kParticleRecordSize; ++i)
        if (!covered[i]) {
            EXPECT_EQ(bytes[i], 0) << "byte " << i;
        }
}

// Bytes 248..251 (the template reference) and several gap bytes get 0xA5. Reading must still give
// a null Template and every field as written.
TEST(ParticleRecord, ReadingTakesEveryFieldAndIgnoresGapsAndTemplate) {
    uint8_t bytes[kParticleRecordSize];
    WriteParticleRecord(DistinctRecord(), bytes);
    // Garbage in the gaps and in the stored template reference changes nothing.
    for (size_t gap : {84u, 85u, 86u, 87u, 178u, 179u, 182u, 183u, 209u, 215u, 248u, 249u, 250u, 251u, 253u, 255u})
        bytes[gap] = 0xA5;
    const TParticle read = ReadParticleRecord(bytes);
    EXPECT_EQ(read.Template, nullptr);
    for (const FieldCase& f : kFields) EXPECT_TRUE(f.matches(read, bytes)) << f.name;

    // Rewriting the read record and comparing it with a clean write shows that no 0xA5 reached any
    // field: a field that had picked one up would differ here.
    uint8_t again[kParticleRecordSize];
    uint8_t clean[kParticleRecordSize];
    WriteParticleRecord(read, again);
    WriteParticleRecord(DistinctRecord(), clean);
    EXPECT_EQ(std::memcmp(again, clean, kParticleRecordSize), 0);
}

// Each test gets its own temporary folder, named from the run's random seed and the test's name.
// TearDown removes the folder with everything written in it.
class EffectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("wendry-pee-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, size_t length, uint8_t templateFill = 0) {
        // The buffer is at least kEffectFileSize long so that both records can be written even
        // when the file will be shorter. resize then cuts it to length or keeps the 0x5A filler
        // past the records.
        std::vector<uint8_t> bytes(std::max(length, kEffectFileSize), 0x5A);
        TParticle emitter;
        emitter.Kind = pkEmitter;
        emitter.Life = 0.5;
        emitter.Rate = 0;
        TParticle particle;
        particle.Kind = pkParticle;
        particle.Life = 2.0;
        particle.Frame = 3;
        WriteParticleRecord(emitter, bytes.data());
        WriteParticleRecord(particle, bytes.data() + kParticleRecordSize);
        // Only the first record's template reference (bytes 248..251) gets templateFill.
        std::memset(bytes.data() + 248, templateFill, 4);
        // For example, length 264 keeps just the emitter record, and 0 leaves an empty file.
        bytes.resize(length);
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(length));
        return path;
    }

    std::filesystem::path dir_;
};

// The loadable lengths are 528 or more, the two 264-byte records and beyond. Loading the same file
// twice returns indices 0 and 1 with separate effects and separate templates. The emitter's Life
// 0.5 and the template's Frame 3 show that the second record became the template.
TEST_F(EffectFileTest, LengthsAtLeast528LoadAndShorterOnesFailLeavingEffectsAlone) {
    struct Case {
        size_t length;
        bool loads;
    } cases[] = {{528, true}, {600, true}, {4096, true}, {527, false}, {264, false}, {0, false}};
    for (const Case& c : cases) {
        // A fresh engine for each case keeps Effects from carrying over. Only loading is
        // exercised, so no render device or texture is passed.
        TParticleEngine engine(nullptr, nullptr);
        const std::string path = Write("fx" + std::to_string(c.length) + ".pee", c.length);
        if (c.loads) {
            EXPECT_EQ(engine.LoadEffect(path), 0) << c.length;
            EXPECT_EQ(engine.LoadEffect(path), 1) << "a second load is a second, independent effect";
            ASSERT_EQ(engine.Effects.size(), 2u);
            EXPECT_NE(engine.Effects[0], engine.Effects[1]);
            EXPECT_EQ(engine.Effects[0]->Life, 0.5);
            ASSERT_NE(engine.Effects[0]->Template, nullptr);
            EXPECT_EQ(engine.Effects[0]->Template->Frame, 3);
            EXPECT_NE(engine.Effects[0]->Template, engine.Effects[1]->Template);
        } else {
            // A short file must throw FileError whose message contains the path. If no exception
            // is thrown, the case is reported as a failure.
            try {
                engine.LoadEffect(path);
                ADD_FAILURE() << "a " << c.length << "-byte effect file loaded";
            } catch (const FileError& e) {
                EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
            }
            EXPECT_TRUE(engine.Effects.empty());
        }
    }
}

// Even a file that does not exist gives a FileError naming it, and the effect list stays empty.
TEST_F(EffectFileTest, MissingFileIsAFileErrorNamingIt) {
    TParticleEngine engine(nullptr, nullptr);
    const std::string path = (dir_ / "nothing.pee").string();
    try {
        engine.LoadEffect(path);
        FAIL() << "loaded a missing file";
    } catch (const FileError& e) {
        EXPECT_NE(std::string(e.what()).find("nothing.pee"), std::string::npos);
    }
    EXPECT_TRUE(engine.Effects.empty());
}

// The two files differ only in the template reference bytes. Re-serialising both loaded emitters
// gives identical bytes, so those bytes never reach the loaded record, and the template still
// comes from the second record.
TEST_F(EffectFileTest, StoredTemplateReferenceHasNoEffect) {
    TParticleEngine engine(nullptr, nullptr);
    engine.LoadEffect(Write("zero.pee", 528, 0x00));
    engine.LoadEffect(Write("ones.pee", 528, 0xFF));
    uint8_t a[kParticleRecordSize], b[kParticleRecordSize];
    WriteParticleRecord(*engine.Effects[0], a);
    WriteParticleRecord(*engine.Effects[1], b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    EXPECT_EQ(engine.Effects[1]->Template->Frame, 3);
}

}  // namespace
}  // namespace wendry
