// TParticleEngine without a render device: emission counts, handles and the slot table, motion,
// waves, ranges, the colour fade, removal order, the random draw order and damaged records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "particles/ParticleEngine.h"
#include "platform/base/Exception.h"
#include "platform/base/FileStream.h"
#include "platform/base/FileSystem.h"
#include "platform/base/Random.h"

namespace wendry {
namespace {

constexpr double kFrame = 1.0 / 60.0;

TParticle Emitter(int32_t rate, double life = 10.0) {
    TParticle e;
    e.Kind = pkEmitter;
    e.Life = life;
    e.Rate = rate;
    return e;
}

TParticle Template(double life = 10.0) {
    TParticle t;
    t.Kind = pkParticle;
    t.Life = life;
    t.Size = 256;
    t.SizeMax = 256;
    t.ColorStart = 0xFFFFFFFF;
    t.ColorEnd = 0xFFFFFFFF;
    return t;
}

class ParticleEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("wendry-particles-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
        SetRandSeed(12345);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes the pair as an effect file and loads it; returns the effect index.
    int32_t Load(const TParticle& emitter, const TParticle& particle) {
        uint8_t bytes[kEffectFileSize];
        WriteParticleRecord(emitter, bytes);
        WriteParticleRecord(particle, bytes + kParticleRecordSize);
        const std::string path = (dir_ / ("fx" + std::to_string(files_++) + ".pee")).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        return engine_->LoadEffect(path);
    }

    std::vector<TParticle*> OfKind(uint8_t kind) const {
        std::vector<TParticle*> out;
        for (TParticle* p : engine_->Particles)
            if (p->Kind == kind) out.push_back(p);
        return out;
    }
    size_t Live(uint8_t kind) const { return OfKind(kind).size(); }

    // Particles of kind 2 made by each of `updates` calls.
    std::vector<size_t> EmittedPerUpdate(int updates, double delta = kFrame) {
        std::vector<size_t> counts;
        for (int i = 0; i < updates; ++i) {
            const size_t before = Live(pkParticle);
            engine_->Update(delta);
            counts.push_back(Live(pkParticle) - before);
        }
        return counts;
    }

    void Reset() { engine_ = std::make_unique<TParticleEngine>(nullptr, nullptr); }
    TParticleEngine& E() { return *engine_; }

    std::unique_ptr<TParticleEngine> engine_ = std::make_unique<TParticleEngine>(nullptr, nullptr);
    std::filesystem::path dir_;
    int files_ = 0;
    double tag_ = 0;
};

TEST_F(ParticleEngineTest, EmissionFollowsTheRateAccumulator) {
    struct Case {
        int32_t rate;
        std::vector<size_t> counts;
    } cases[] = {
        {30, {0, 2, 0, 2, 0, 2}},   // 0.5, then 1.0 gives one more than the whole unit
        {150, {3, 4, 3, 4, 3, 4}},  // 2.5 gives 3 and keeps 0.5; 3.0 gives 4
        {60, {2, 2, 2, 2}},
        {0, {0, 0, 0}},
        {-100, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Reset();
        const int32_t fx = Load(Emitter(c.rate), Template());
        E().StartEffect(fx, false, 10, 20);
        EXPECT_EQ(EmittedPerUpdate(int(c.counts.size())), c.counts) << "rate " << c.rate;
    }
}

TEST_F(ParticleEngineTest, NewParticlesWaitForTheNextUpdateAndFollowEverythingThatExisted) {
    TParticle t = Template();
    t.SpeedX = t.SpeedXMax = 5;  // whole range 0: every particle moves exactly 5 per update
    const int32_t fx = Load(Emitter(60), t);
    E().StartEffect(fx, false, 100, 50);
    E().Update(kFrame);
    ASSERT_EQ(E().Particles.size(), 3u);
    EXPECT_EQ(E().Particles[0]->Kind, pkEmitter);
    for (size_t i = 1; i < 3; ++i) EXPECT_EQ(E().Particles[i]->X, 100) << "not advanced in the pass that made it";
    E().Update(kFrame);
    EXPECT_EQ(E().Particles[1]->X, 105);
    EXPECT_EQ(E().Particles[3]->X, 100);
}

TEST_F(ParticleEngineTest, StartEffectWithABadIndexThrowsAndChangesNothing) {
    Load(Emitter(10), Template());
    for (int32_t bad : {1, 7, -1}) {
        try {
            E().StartEffect(bad, false, 0, 0);
            FAIL() << bad;
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
    EXPECT_TRUE(E().Particles.empty());
    EXPECT_EQ(E().Slots.size(), 256u);
    for (const TEmitterSlot& s : E().Slots) EXPECT_FALSE(s.Used);
}

TEST_F(ParticleEngineTest, LoopingEmitterLivesUntilStoppedAndItsParticlesOutliveIt) {
    const int32_t fx = Load(Emitter(60, 0.01), Template(100));
    int32_t handle = E().StartEffect(fx, true, 0, 0);
    EXPECT_EQ(handle, 0);
    for (int i = 0; i < 120; ++i) E().Update(kFrame);
    ASSERT_EQ(Live(pkEmitter), 1u);
    const size_t particles = Live(pkParticle);
    EXPECT_EQ(particles, 240u);

    const int32_t kept = handle;
    E().StopEffect(handle);
    EXPECT_EQ(handle, -1);
    EXPECT_FALSE(E().Slots[0].Used);
    int32_t again = kept;
    E().StopEffect(again);  // the slot is free: nothing happens, the variable stays
    EXPECT_EQ(again, kept);
    E().Update(kFrame);
    EXPECT_EQ(Live(pkEmitter), 0u);
    EXPECT_EQ(Live(pkParticle), particles) << "stopping an emitter leaves its particles";

    // The same effect without looping ends on its own: alive after one update, gone after two.
    handle = E().StartEffect(fx, false, 0, 0);
    E().Update(kFrame);
    EXPECT_EQ(Live(pkEmitter), 1u);
    E().Update(kFrame);
    EXPECT_EQ(Live(pkEmitter), 0u);
    EXPECT_FALSE(E().Slots[size_t(handle)].Used) << "removal frees the slot";
}

TEST_F(ParticleEngineTest, SlotTableGrowsByOneAndReusesTheFirstFreeEntry) {
    const int32_t loop = Load(Emitter(0), Template());
    const int32_t brief = Load(Emitter(0, 0.001), Template());
    for (int32_t i = 0; i < 256; ++i) EXPECT_EQ(E().StartEffect(i == 3 ? brief : loop, true, 0, 0), i);
    EXPECT_EQ(E().StartEffect(loop, true, 0, 0), 256);
    EXPECT_EQ(E().Slots.size(), 257u);

    // Stopping frees slot 3 at once; the next start takes it.
    int32_t three = 3;
    E().StopEffect(three);
    EXPECT_EQ(E().StartEffect(brief, false, 0, 0), 3);
    // An emitter whose life runs out frees its slot when it is removed (slot 3 again).
    E().Update(1.0);
    E().Update(1.0);
    EXPECT_FALSE(E().Slots[3].Used);
    EXPECT_EQ(E().StartEffect(loop, true, 0, 0), 3);
    EXPECT_EQ(E().Slots.size(), 257u) << "the table never shrinks and only grows when full";
}

TEST_F(ParticleEngineTest, MoveAndStopIgnoreHandlesOutsideTheTableOrOfFreeSlots) {
    const int32_t fx = Load(Emitter(0), Template());
    const int32_t h = E().StartEffect(fx, true, 1, 2);
    for (int32_t bad : {-1, 1, 255, 256, 100000}) {
        E().MoveEffect(bad, 50, 60);
        int32_t copy = bad;
        E().StopEffect(copy);
        EXPECT_EQ(copy, bad);
    }
    const TParticle& e = *E().Particles[0];
    EXPECT_EQ(e.X, 1);
    EXPECT_EQ(e.Life, 10);
    E().MoveEffect(h, 50, 60);
    EXPECT_EQ(e.X, 50);
    EXPECT_EQ(e.BaseX, 50);
    EXPECT_EQ(e.Y, 60);
    EXPECT_EQ(e.BaseY, 60);
}

TEST_F(ParticleEngineTest, MovedEmitterSpawnsAtItsNewPlace) {
    const int32_t fx = Load(Emitter(60), Template());
    const int32_t h = E().StartEffect(fx, true, 0, 0);
    E().MoveEffect(h, 300, 400);
    E().Update(kFrame);
    for (TParticle* p : OfKind(pkParticle)) {
        EXPECT_EQ(p->X, 300);
        EXPECT_EQ(p->Y, 400);
    }
}

TEST_F(ParticleEngineTest, KillAllEndsEverythingAtTheNextUpdateOnly) {
    const int32_t fx = Load(Emitter(120), Template());
    int32_t a = E().StartEffect(fx, true, 0, 0);
    E().StartEffect(fx, false, 0, 0);
    E().Update(kFrame);
    const size_t total = E().Particles.size();
    E().KillAll();
    EXPECT_EQ(E().Particles.size(), total) << "nothing removed yet";
    for (TParticle* p : E().Particles) EXPECT_EQ(p->Life, -1.0);
    E().MoveEffect(a, 9, 9);
    EXPECT_EQ(E().Particles[0]->X, 9) << "handles still work until the update";
    E().Update(kFrame);
    EXPECT_TRUE(E().Particles.empty());
    for (const TEmitterSlot& s : E().Slots) EXPECT_FALSE(s.Used);
    E().StopEffect(a);
    EXPECT_EQ(a, 0) << "the freed slot ignores StopEffect";
}

TEST_F(ParticleEngineTest, RemovalKeepsCreationOrder) {
    // Short-lived and long-lived particles interleave; the survivors keep their order.
    const int32_t shortFx = Load(Emitter(60), Template(0.03));
    const int32_t longFx = Load(Emitter(60), Template(100));
    E().StartEffect(shortFx, true, 1, 0);
    E().StartEffect(longFx, true, 2, 0);
    for (int i = 0; i < 10; ++i) {
        E().Update(kFrame);
        // Tag each new particle with its creation number in Y.
        for (TParticle* p : E().Particles)
            if (p->Kind == pkParticle && p->Reserved == 0) p->Reserved = ++tag_;
    }
    double last = 0;
    size_t fromShort = 0;
    for (TParticle* p : OfKind(pkParticle)) {
        EXPECT_GT(p->Reserved, last);
        last = p->Reserved;
        if (p->X == 1) ++fromShort;
    }
    EXPECT_EQ(fromShort, 6u) << "only the short-lived particles of the last three updates remain";
    EXPECT_EQ(Live(pkParticle) - fromShort, 20u);
}

TEST_F(ParticleEngineTest, MotionIsPerUpdateAndWavesUseThePhaseBeforeItsStep) {
    TParticle t = Template();
    t.SpeedX = t.SpeedXMax = 2;
    t.AccelX = t.AccelXMax = 1;
    t.WaveX = 1;
    t.WaveXAmp = 10;
    t.WaveY = 1;
    t.WaveYAmp = 10;
    const int32_t fx = Load(Emitter(60, kFrame / 2), t);
    E().StartEffect(fx, false, 100, 100);
    E().Update(kFrame);  // emits two at (100, 100)
    E().Update(0.5);     // the delta does not scale speed
    const TParticle& p = *OfKind(pkParticle)[0];
    EXPECT_EQ(p.BaseX, 102);
    EXPECT_DOUBLE_EQ(p.X, 102) << "sin(0) = 0";
    EXPECT_DOUBLE_EQ(p.Y, 110) << "cos(0) = 1: ten pixels below the base";
    EXPECT_EQ(p.SpeedX, 3);
    EXPECT_DOUBLE_EQ(p.WaveXPhase, 1.7453292519943295 * 0.5);
    E().Update(0.5);
    EXPECT_EQ(p.BaseX, 105);
    EXPECT_DOUBLE_EQ(p.X, 105 + std::sin(1.7453292519943295 * 0.5) * 10);
}

TEST_F(ParticleEngineTest, SpeedSizeAndAccelerationRanges) {
    struct Case {
        double speedMax;
        double lo, hi;  // inclusive bounds of SpeedX
        bool varies;
    } cases[] = {{1.4, 1.0, 1.0, false}, {1.6, 1.0, 1.999, true}, {3.4, 1.0, 2.999, true}, {0.2, 1.0, 1.0, false}};
    for (const Case& c : cases) {
        Reset();
        TParticle t = Template(1);  // 6000 a second living 10 s would be over the live-particle budget
        t.SpeedX = 1;
        t.SpeedXMax = c.speedMax;
        t.AccelX = 0;
        t.AccelXMax = 0.0024;  // scaled before rounding: Random(2)
        t.Size = 256;
        t.SizeMax = 512;
        const int32_t fx = Load(Emitter(6000), t);
        E().StartEffect(fx, false, 0, 0);
        E().Update(kFrame);
        std::set<double> speeds, accels;
        for (TParticle* p : OfKind(pkParticle)) {
            EXPECT_GE(p->SpeedX, c.lo);
            EXPECT_LE(p->SpeedX, c.hi + 1e-9);
            const double thousandths = (p->SpeedX - 1) * 1000;
            EXPECT_NEAR(thousandths, std::round(thousandths), 1e-6) << "steps of 0.001";
            speeds.insert(p->SpeedX);
            accels.insert(p->AccelX);
            EXPECT_GE(p->Size, 256);
            EXPECT_LT(p->Size, 512);
        }
        EXPECT_EQ(speeds.size() > 1, c.varies) << c.speedMax;
        EXPECT_EQ(accels, (std::set<double>{0.0, 0.001}));
    }
}

TEST_F(ParticleEngineTest, RandomDrawsComeInTheDocumentedOrder) {
    TParticle e = Emitter(60);
    e.SpreadX = 1000;
    e.SpreadY = 2000;
    TParticle t = Template();
    t.SpeedX = 0, t.SpeedXMax = 3;
    t.SpeedY = -1, t.SpeedYMax = 4;
    t.AccelX = 0, t.AccelXMax = 0.5;
    t.AccelY = 0, t.AccelYMax = 0.25;
    t.Size = 100, t.SizeMax = 400;
    const int32_t fx = Load(e, t);
    E().StartEffect(fx, false, 50, 60);
    SetRandSeed(777);
    E().Update(kFrame);

    SetRandSeed(777);
    for (TParticle* p : OfKind(pkParticle)) {
        const double x = 50 + Random(1000) / 100.0 - 5;
        const double y = 60 + Random(2000) / 100.0 - 10;
        const double sx = Random(3000) / 1000.0;
        const double sy = -1 + Random(5000) / 1000.0;
        const double ax = Random(500) / 1000.0;
        const double ay = Random(250) / 1000.0;
        const int32_t size = 100 + Random(300);
        EXPECT_EQ(p->X, x);
        EXPECT_EQ(p->Y, y);
        EXPECT_EQ(p->BaseX, x);
        EXPECT_EQ(p->SpeedX, sx);
        EXPECT_EQ(p->SpeedY, sy);
        EXPECT_EQ(p->AccelX, ax);
        EXPECT_EQ(p->AccelY, ay);
        EXPECT_EQ(p->Size, size);
    }
    EXPECT_EQ(Live(pkParticle), 2u);
}

TEST_F(ParticleEngineTest, ConvergingParticlesHeadForTheEmitterWithoutRandomSpeeds) {
    TParticle e = Emitter(60);
    e.SpreadX = 6000;
    e.Converge = 1;
    TParticle t = Template(0.5);
    t.SpeedXMax = 100;  // ignored when converging
    const int32_t fx = Load(e, t);
    E().StartEffect(fx, false, 200, 0);
    E().Update(kFrame);
    for (TParticle* p : OfKind(pkParticle)) {
        EXPECT_DOUBLE_EQ(p->SpeedX, (200 - p->X) / 0.5 / 60);
        EXPECT_EQ(p->AccelX, 0);
    }
    // A template life of 0 would divide by zero: the speeds stay finite.
    const int32_t zero = Load(e, Template(0));
    E().StartEffect(zero, false, 200, 0);
    E().Update(kFrame);
    for (TParticle* p : OfKind(pkParticle)) {
        EXPECT_TRUE(std::isfinite(p->SpeedX));
        EXPECT_TRUE(std::isfinite(p->SpeedY));
    }
}

// The colour fade writes each channel back into the byte it came from (red stays in bits 16-23,
// blue in bits 0-7), so a particle does not turn from red to blue once it starts fading.
TEST_F(ParticleEngineTest, ColourFadeKeepsEveryChannelInItsByte) {
    struct Case {
        uint32_t start, end;
        int updates;        // of 1/60 s, with a fade time of 1 s
        uint32_t expected;
        int tolerance;      // per channel
    } cases[] = {
        {0xFF0000FF, 0x000000FF, 30, 0x7F0000FF, 1},  // alpha halves, blue stays in the low byte
        {0xFFFF0000, 0xFFFF0000, 30, 0xFFFF0000, 0},  // constant red stays red
        {0xFF00FF00, 0x0000FF00, 61, 0x0000FF00, 0},  // faded out, clamped at 0, no wrap
        {0x80102030, 0xFFF0E0D0, 15, 0x9F485058, 1},  // every channel a quarter of the way
    };
    for (const Case& c : cases) {
        Reset();
        TParticle t = Template();
        t.ColorStart = c.start;
        t.ColorEnd = c.end;
        t.ColorTime = 1.0;
        const int32_t fx = Load(Emitter(60, kFrame / 2), t);
        E().StartEffect(fx, false, 0, 0);
        E().Update(kFrame);
        const TParticle& p = *OfKind(pkParticle)[0];
        EXPECT_EQ(p.Color, c.start) << "first drawing shows the start colour";
        for (int i = 0; i < c.updates; ++i) E().Update(kFrame);
        for (int shift : {0, 8, 16, 24}) {
            const int got = int((p.Color >> shift) & 0xFF);
            const int want = int((c.expected >> shift) & 0xFF);
            EXPECT_LE(std::abs(got - want), c.tolerance)
                << std::hex << "start " << c.start << " got " << p.Color << " byte at bit " << std::dec << shift;
        }
    }
}

TEST_F(ParticleEngineTest, WithoutAFadeTimeTheStartColourStays) {
    TParticle t = Template();
    t.ColorStart = 0x80FF4020;
    t.ColorEnd = 0x00000000;
    t.ColorTime = 0;
    const int32_t fx = Load(Emitter(60, kFrame / 2), t);
    E().StartEffect(fx, false, 0, 0);
    for (int i = 0; i < 30; ++i) E().Update(kFrame);
    for (TParticle* p : OfKind(pkParticle)) EXPECT_EQ(p->Color, 0x80FF4020u);
}

// An emitter record carrying Kind 2 is drawn like a particle and never emits; when it dies it
// still gives back its slot and template copy, so its handle cannot reach a released record.
TEST_F(ParticleEngineTest, StartedRecordOfAnyKindFreesItsSlotWhenItDies) {
    TParticle e = Emitter(600, 0.02);
    e.Kind = pkParticle;
    const int32_t fx = Load(e, Template());
    const int32_t h = E().StartEffect(fx, false, 0, 0);
    E().Update(kFrame);
    EXPECT_EQ(E().Particles.size(), 1u) << "no emission from a record that is not an emitter";
    E().Update(kFrame);
    E().Update(kFrame);
    EXPECT_TRUE(E().Particles.empty());
    EXPECT_FALSE(E().Slots[size_t(h)].Used);
    E().MoveEffect(h, 1, 1);  // must not touch anything
    EXPECT_TRUE(E().Particles.empty());
}

// An effect is refused when one emitter of it could keep more live particles than the budget;
// the message names the file, and the effects already loaded stay as they were.
TEST_F(ParticleEngineTest, EffectsAskingForMoreThanTheBudgetAreRefusedAtLoad) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int32_t big = std::numeric_limits<int32_t>::max();
    struct Case {
        uint8_t kind;
        int32_t rate;
        double life;  // the particles'
        bool loads;
    } cases[] = {
        {pkEmitter, 900, 0.7, true},      // the game's spark: (900 + 60) * 1.7 = 1632 asked
        {pkEmitter, 8132, 1.0, true},     // (8132 + 60) * 2 = 16384, the budget itself
        {pkEmitter, 8133, 1.0, false},    // one rate step over
        {pkEmitter, 16324, 0, true},      // particles that die at once still last an update
        {pkEmitter, 16325, nan, false},   // a life that is not a number counts as 0
        {pkEmitter, 16325, -5, false},
        {pkEmitter, 1, inf, false},       // particles that never die
        {pkEmitter, 1000000, 20, false},  // a damaged rate
        {pkEmitter, big, 1, false},
        {pkEmitter, -big, inf, true},     // emits nothing
        {pkParticle, big, inf, true},     // not an emitter: emits nothing
    };
    const int32_t first = Load(Emitter(60), Template(1));
    for (const Case& c : cases) {
        TParticle e = Emitter(c.rate);
        e.Kind = c.kind;
        const std::string path = (dir_ / ("fx" + std::to_string(files_) + ".pee")).string();
        const size_t before = E().Effects.size();
        try {
            Load(e, Template(c.life));
            EXPECT_TRUE(c.loads) << c.rate << " a second living " << c.life << " s loaded";
            EXPECT_EQ(E().Effects.size(), before + 1);
        } catch (const FileError& error) {
            EXPECT_FALSE(c.loads) << error.what();
            EXPECT_EQ(error.Path(), path);
            EXPECT_NE(std::string(error.what()).find(std::to_string(kLiveParticleBudget)), std::string::npos)
                << error.what();
            EXPECT_EQ(E().Effects.size(), before);
        }
    }
    EXPECT_EQ(E().Effects[size_t(first)]->Rate, 60);
}

// A record that is drawn may not be larger than kMaxParticleSize either way: a larger one cannot
// draw in a frame. The message names the file and the field; effects loaded before stay.
TEST_F(ParticleEngineTest, EffectsDrawingTooLargeAreRefusedAtLoad) {
    const int32_t big = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* field;  // the field named when refused, or null when it loads
        uint8_t emitterKind;
        int32_t emitterSize, size, sizeMax;
    } cases[] = {
        {nullptr, pkEmitter, 0, 128, 352},                      // the game's largest range
        {nullptr, pkEmitter, 0, 1024, 1024},                    // the bound itself
        {nullptr, pkEmitter, 0, -1024, 1024},                   // mirrored, as large
        {"particle.Size", pkEmitter, 0, 1025, 1025},
        {"particle.Size", pkEmitter, 0, 262144, 262144},        // every particle covers the screen
        {"particle.Size", pkEmitter, 0, -1025, 0},
        {"particle.Size", pkEmitter, 0, -big - 1, 0},
        {"particle.SizeMax", pkEmitter, 0, 128, 1026},          // drawn up to 1025
        {"particle.SizeMax", pkEmitter, 0, 128, big},
        {"particle.SizeMax", pkEmitter, 0, 128, -2000},         // damaged, though it draws at 128
        {nullptr, pkEmitter, 262144, 128, 352},                 // an emitter record is never drawn
        {"emitter.Size", pkParticle, 262144, 128, 352},         // unless its Kind says particle
        {nullptr, pkParticle, -1024, 128, 352},
    };
    const int32_t first = Load(Emitter(60), Template(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.emitterSize) + " " + std::to_string(c.size) + ".." + std::to_string(c.sizeMax));
        TParticle e = Emitter(240, 1);
        e.Kind = c.emitterKind;
        e.Size = c.emitterSize;
        TParticle t = Template(0.2);
        t.Size = c.size;
        t.SizeMax = c.sizeMax;
        const std::string path = (dir_ / ("fx" + std::to_string(files_) + ".pee")).string();
        const size_t before = E().Effects.size();
        try {
            Load(e, t);
            EXPECT_EQ(c.field, nullptr) << "loaded";
            EXPECT_EQ(E().Effects.size(), before + 1);
        } catch (const FileError& error) {
            ASSERT_NE(c.field, nullptr) << error.what();
            EXPECT_EQ(error.Path(), path);
            EXPECT_NE(std::string(error.what()).find(std::string(c.field) + " is "), std::string::npos) << error.what();
            EXPECT_EQ(E().Effects.size(), before);
        }
    }
    EXPECT_EQ(E().Effects[size_t(first)]->Template->Size, 256);
}

// The game names its files Windows-style ("data\\particle\\spark.pee"); a message about one
// names it as the player's system writes names, as it does every other file.
TEST_F(ParticleEngineTest, AnEffectFileIsNamedWithThisSystemsSeparators) {
    std::filesystem::create_directories(dir_ / "data" / "particle");
    std::ofstream(dir_ / "data" / "particle" / "spark.pee", std::ios::binary).write("short", 5);
    SetGameFolder(Utf8Path(dir_));
    const std::string folder = std::string("data") + NativeSeparator() + "particle" + NativeSeparator();
    struct Case {
        const char* name;
        std::string message;
    } cases[] = {
        {"data\\particle\\spark.pee", folder + "spark.pee: read beyond end of file"},
        {"data\\particle\\missing.pee", folder + "missing.pee: not found"},
    };
    for (const Case& c : cases) {
        try {
            E().LoadEffect(c.name);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    SetGameFolder("");
}

// The game's own effects, played at the rate they are tuned for and at a slow 20 frames a second:
// the live count stays within what LoadEffect counts for them, which is far below the budget.
TEST_F(ParticleEngineTest, TheGamesEffectsStayFarBelowTheBudget) {
    for (const char* name : {"spark", "flash", "blueq"}) {
        for (const double delta : {kFrame, 1.0 / 20.0}) {
            Reset();
            const int32_t fx = E().LoadEffect(std::string("data/particle/") + name + ".pee");
            const TParticle& effect = *E().Effects[size_t(fx)];
            const double asked = TParticleEngine::LiveParticlesAsked(effect, *effect.Template);
            EXPECT_LE(asked * 8, double(kLiveParticleBudget)) << name;
            EXPECT_LE(effect.Template->SizeMax * 2, kMaxParticleSize) << name << ": little headroom for drawing";
            // Looping, as the bullet's trail runs, for longer than any particle lives.
            E().StartEffect(fx, true, 0, 0);
            size_t peak = 0;
            for (double t = 0; t < 3; t += delta) {
                E().Update(delta);
                peak = std::max(peak, Live(pkParticle));
            }
            EXPECT_GT(peak, 0u) << name;
            EXPECT_LE(double(peak), asked) << name << " at " << 1 / delta << " updates a second";
        }
    }
}

TEST_F(ParticleEngineTest, DamagedRecordsNeitherCrashNorRunAway) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TParticle e = Emitter(std::numeric_limits<int32_t>::max(), 1.0);
    e.SpreadX = -5;
    e.SpreadY = std::numeric_limits<int32_t>::min();
    TParticle t = Template(nan);
    t.SpeedX = 5, t.SpeedXMax = -1e300;  // upper end below the lower end
    t.SpeedY = -inf, t.SpeedYMax = inf;
    t.AccelX = nan, t.AccelXMax = 1;
    t.Size = kMaxParticleSize, t.SizeMax = -kMaxParticleSize;  // the largest drawn, upper end below the lower
    t.ColorTime = 1e-300;
    t.ColorStart = 0x00000000;
    t.ColorEnd = 0xFFFFFFFF;
    EXPECT_THROW(Load(e, t), FileError) << "an absurd rate is refused at load";
    // Emitters each within the budget, started together, with long frames: they fill the engine
    // up to the budget and no further.
    e.Rate = 16000;
    const int32_t fx = Load(e, t);
    E().StartEffect(fx, true, 0, 0);
    E().StartEffect(fx, true, 0, 0);
    for (int i = 0; i < 2; ++i) {
        E().Update(1.0);
        EXPECT_EQ(E().Particles.size(), kLiveParticleBudget) << "fills up to the budget and no further";
    }
    for (TParticle* p : OfKind(pkParticle)) EXPECT_EQ(p->Color, 0x00000000u) << "NaN life: removed before fading";

    // A fade of almost no time saturates instead of producing garbage bytes.
    E().KillAll();
    E().Update(kFrame);
    TParticle quick = Template(10);
    quick.ColorTime = 1e-300;
    quick.ColorStart = 0x00000000;
    quick.ColorEnd = 0xFF80FF00;
    const int32_t q = Load(Emitter(60, kFrame / 2), quick);
    E().StartEffect(q, false, 0, 0);
    E().Update(kFrame);
    E().Update(kFrame);
    EXPECT_EQ(OfKind(pkParticle)[0]->Color, 0xFFFFFF00u);
}

}  // namespace
}  // namespace wendry
