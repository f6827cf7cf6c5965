// autoplay: runs the game logic without a window for a number of simulated minutes at 60 frames
// a second, with a simple bot at the keys, and checks the world's invariants after every frame:
// bounded object counts, finite positions within a wide margin of the screen, lights and flash
// trails held exactly by the live ship bullets, every object in exactly one list, the high score
// never below the score. Prints the score, level and deaths; exits 1 at the first broken
// invariant, naming the frame.
//
//   autoplay [--minutes M] [--seed S] [--quiet]
//
// The bot dodges alien bullets and low divers, otherwise lines up under the nearest alien, and
// holds the fire key. After a game over it goes back to the title and starts again.
// The world runs in a temporary directory (its own score.wdr) with copies of data/particle/*.pee
// of the current directory; a missing one is named and ends the run with status 1.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "game/Assets.h"
#include "game/Game.h"
#include "game/Settings.h"
#include "particles/Particle.h"
#include "particles/ParticleEngine.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"
#include "tools/bot.h"

using namespace wendry;
namespace fs = std::filesystem;

namespace {

// Running totals for the whole run, across every game the bot plays; the max fields are the
// largest counts seen after any single frame's update.
struct Stats {
    uint64_t frames = 0;
    uint32_t deaths = 0;
    uint32_t games = 0;
    uint32_t bestScore = 0;
    uint32_t bestLevel = 0;
    uint32_t kills = 0;
    size_t maxBullets = 0, maxMeats = 0, maxParticles = 0;
};

// False for NaN, infinity and any magnitude at or above the limit, so with limit 20000 a value of
// exactly 20000 fails.
bool Finite(float v, float limit) { return std::isfinite(v) && std::fabs(v) < limit; }

// Returns an empty string when the world is sound, else what is wrong.
std::string CheckInvariants(const TGame& g) {
    char message[256];
    // Formats into the fixed 256-byte buffer, where snprintf cuts longer text, and returns a
    // non-empty string so the caller treats it as a failure.
    auto fail = [&](const char* format, auto... args) {
        std::snprintf(message, sizeof message, format, args...);
        return std::string(message);
    };
    // 48 aliens is also the wave size that the kill count in main assumes when a level changes.
    if (g.Enemies.Count() > 48) return fail("%d aliens", g.Enemies.Count());
    if (g.Bullets.Count() > 400) return fail("%d bullets", g.Bullets.Count());
    if (g.Meats.Count() > 200) return fail("%d debris objects", g.Meats.Count());
    if (g.ParticleEngine->Particles.size() > kLiveParticleBudget)
        return fail("%zu particles", g.ParticleEngine->Particles.size());
    // Checked after every frame, so the high score must rise in the same update that raises the
    // score.
    if (g.HighScore < g.Score) return fail("high score %u below score %u", g.HighScore, g.Score);
    if (g.ConvoyDir > 1) return fail("convoy direction %d", g.ConvoyDir);
    // BgScroll is held as a wrapped fraction and must stay in [0, 1).
    if (!std::isfinite(g.Shockwave.Param) || !std::isfinite(g.BgScroll) || g.BgScroll < 0 || g.BgScroll >= 1)
        return fail("shockwave age %f, background scroll %f", g.Shockwave.Param, g.BgScroll);

    // One set shared by all three lists, so an object listed twice in one list, or in two lists,
    // is reported at its second sighting.
    std::set<const void*> seen;
    const float limit = 20000;
    if (!Finite(g.Ship->X, limit) || !Finite(g.Ship->Y, limit)) return fail("ship at %f,%f", g.Ship->X, g.Ship->Y);
    // Stricter than the finite check: the ship's x must lie in 0..1024 inclusive.
    if (g.Ship->X < 0 || g.Ship->X > 1024) return fail("ship off the screen at x %f", g.Ship->X);
    for (const TEnemyObj* e : g.Enemies) {
        if (!seen.insert(e).second) return fail("alien %p listed twice", static_cast<const void*>(e));
        if (!Finite(e->X, limit) || !Finite(e->Y, limit) || !std::isfinite(e->Angle) || !std::isfinite(e->Heading))
            return fail("alien at %f,%f angle %f heading %f", e->X, e->Y, e->Angle, e->Heading);
        if (e->Kind > 3 || e->State > esReturning || e->GridPos.Y < 0 || e->GridPos.Y > 5)
            return fail("alien kind %d state %d row %d", e->Kind, e->State, e->GridPos.Y);
        // With frames, AnimPos must lie in [0, AnimFrames), e.g. 3.9 of 4 passes and 4.0 fails;
        // with no frames it must be exactly 0.
        if (e->AnimPos < 0 || (e->AnimFrames > 0 && e->AnimPos >= e->AnimFrames) || (e->AnimFrames == 0 && e->AnimPos != 0))
            return fail("alien animation %f of %d", e->AnimPos, e->AnimFrames);
    }
    int lightHolders[2] = {0, 0};
    size_t shipBullets = 0;
    for (const TBulletObj* b : g.Bullets) {
        if (!seen.insert(b).second) return fail("bullet %p listed twice", static_cast<const void*>(b));
        // The bound grows with the bullet's size, so a bullet 4 wide may reach |x| just under
        // 1104.
        if (!Finite(b->X, 1100 + b->Width) || !Finite(b->Y, 800 + b->Height)) return fail("bullet at %f,%f", b->X, b->Y);
        // Alien bullets must hold no light and skip the trail checks below.
        if (b->FromEnemy) {
            if (b->LightSlot != -1) return fail("alien bullet holds light %d", b->LightSlot);
            continue;
        }
        ++shipBullets;
        // A ship bullet's LightSlot is -1 for none or 0 or 1, an index into the two lights.
        if (b->LightSlot > 1 || b->LightSlot < -1) return fail("light slot %d", b->LightSlot);
        if (b->LightSlot >= 0) {
            ++lightHolders[b->LightSlot];
            if (!g.Lights[b->LightSlot].Active) return fail("bullet holds inactive light %d", b->LightSlot);
        }
        const auto& slots = g.ParticleEngine->Slots;
        // Each ship bullet must own a live emitter slot through its EffectHandle.
        if (b->EffectHandle < 0 || static_cast<size_t>(b->EffectHandle) >= slots.size() || !slots[b->EffectHandle].Used)
            return fail("ship bullet without its trail (handle %d)", b->EffectHandle);
    }
    // Each light may be held by at most one bullet and must be active exactly when held; its size
    // is compared exactly with 0.2.
    for (int i = 0; i < 2; ++i) {
        if (lightHolders[i] > 1) return fail("light %d held by %d bullets", i, lightHolders[i]);
        if (g.Lights[i].Active != (lightHolders[i] == 1)) return fail("light %d active without a bullet", i);
        if (g.Lights[i].Param != 0.2f) return fail("light %d size %f", i, g.Lights[i].Param);
    }
    // Looping emitters belong to ship bullets only: one each, released with the bullet.
    size_t looping = 0;
    // Each used looping slot adds 1; together with the per-bullet handle check this ties trails to
    // ship bullets.
    for (const TEmitterSlot& slot : g.ParticleEngine->Slots) looping += slot.Used && slot.Looping;
    if (looping != shipBullets) return fail("%zu looping trails for %zu ship bullets", looping, shipBullets);
    for (const TEnemyMeats* m : g.Meats) {
        if (!seen.insert(m).second) return fail("debris %p listed twice", static_cast<const void*>(m));
        for (const TMeatPiece& p : m->Pieces)
            if (!Finite(p.X, limit) || !Finite(p.Y, limit) || !std::isfinite(p.Angle))
                return fail("debris piece at %f,%f", p.X, p.Y);
    }
    return {};
}

// One frame of the bot's keys.
void Steer(const TGame& g) {
    // Written on every playing frame, so a key the bot stops holding is released on the next
    // frame.
    const BotKeys keys = SteerBot(g);
    KeyDown[VK_LEFT] = keys.left;
    KeyDown[VK_RIGHT] = keys.right;
    KeyDown[VK_SPACE] = keys.fire;
}

}  // namespace

int main(int argc, char** argv) {
    double minutes = 1;
    uint32_t seed = 1;
    bool quiet = false;
    // An unknown argument, or an option missing its value, prints the usage and exits with 2.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--minutes") && i + 1 < argc) {
            minutes = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            // Text that is not a number gives seed 0.
            seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (!std::strcmp(argv[i], "--quiet")) {
            quiet = true;
        } else {
            std::fprintf(stderr, "usage: autoplay [--minutes M] [--seed S] [--quiet]\n");
            return 2;
        }
    }
    // The negated test also rejects NaN; the upper limit caps the run at 360 million frames.
    if (!(minutes > 0) || minutes > 100000) {
        std::fprintf(stderr, "autoplay: minutes must be above 0\n");
        return 2;
    }

    const fs::path origin = fs::current_path();
    // mkdtemp rewrites the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/wendry-autoplay-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("autoplay: temporary directory");
        return 1;
    }
    const fs::path workDir = pattern;
    // If copying the effect files fails, the temporary directory is removed before exiting with 1.
    try {
        ProvideEffectFiles((origin / "data" / "particle").string(), (workDir / "data" / "particle").string());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "autoplay: %s\n", error.what());
        std::error_code ignored;
        fs::remove_all(workDir, ignored);
        return 1;
    }
    // The game opens its files by relative path, so this keeps score.wdr and the effects inside
    // the temporary directory.
    fs::current_path(workDir);

    CreateSizedTextures();
    SoundsEnabled = false;
    // A fixed seed with a zeroed clock makes the same seed replay the same run.
    SetRandSeed(seed);
    ElapsedMs = 0;
    DeltaTime = 0;

    int status = 0;
    Stats stats;
    {
        TGame game;
        // The global points at this local game and is cleared at the end of the block, before the
        // game is destroyed.
        Game = &game;
        // Frames at 60 per second: 1.5 minutes gives 5400 frames.
        const uint64_t totalFrames = static_cast<uint64_t>(minutes * 60 * 60);
        // 60 frames a second in whole milliseconds: 17, 17, 16 ms.
        static const uint32_t steps[3] = {17, 17, 16};
        uint32_t lastSeenScore = 0;
        for (uint64_t frame = 0; frame < totalFrames; ++frame) {
            // Every frame that starts in the menu presses space and adds one to games.
            if (game.State == gsMenu) {
                KeyReleased[VK_SPACE] = 1;
                ++stats.games;
            } else if (game.State == gsPlaying && game.GameOver && TGame::Elapsed(game.Ship->SpawnTime, 3000)) {
                KeyReleased[VK_ESCAPE] = 1;
            }
            if (game.State == gsPlaying) Steer(game);

            // State taken before Update so its effects can be measured; wasPlaying leaves out
            // game-over frames.
            const int livesBefore = game.Ship->Lives;
            const int aliensBefore = game.Enemies.Count();
            const uint8_t levelBefore = game.Level;
            const bool wasPlaying = game.State == gsPlaying && !game.GameOver;
            const uint32_t step = steps[frame % 3];
            ElapsedMs += step;
            DeltaTime = step / 1000.0f;
            game.Update();
            ++stats.frames;

            if (wasPlaying && game.Ship->Lives < livesBefore) ++stats.deaths;
            if (wasPlaying && (game.Enemies.Count() < aliensBefore || game.Level != levelBefore)) {
                // On a level change the cleared wave is assumed to be replaced by 48 new aliens: 2
                // before and 48 after counts 2 + 48 - 48 = 2 kills.
                stats.kills += static_cast<uint32_t>(game.Level != levelBefore ? aliensBefore + 48 - game.Enemies.Count()
                                                                                : aliensBefore - game.Enemies.Count());
            }
            if (game.Score > stats.bestScore) stats.bestScore = game.Score;
            if (game.Level > stats.bestLevel) stats.bestLevel = game.Level;
            stats.maxBullets = std::max<size_t>(stats.maxBullets, game.Bullets.Count());
            stats.maxMeats = std::max<size_t>(stats.maxMeats, game.Meats.Count());
            stats.maxParticles = std::max(stats.maxParticles, game.ParticleEngine->Particles.size());
            lastSeenScore = game.Score;

            // Checked after every update; the first failure is reported with its frame and time
            // (frame / 60 seconds) and ends the loop.
            const std::string problem = CheckInvariants(game);
            if (!problem.empty()) {
                std::fprintf(stderr, "autoplay: frame %llu (%.2f s): %s\n", static_cast<unsigned long long>(frame),
                             frame / 60.0, problem.c_str());
                status = 1;
                break;
            }
            // Progress once per simulated minute (3600 frames), skipping frame 0.
            if (!quiet && frame % (60 * 60) == 0 && frame > 0)
                std::printf("minute %llu: score %u level %u deaths %u\n",
                            static_cast<unsigned long long>(frame / 3600), game.Score, game.Level, stats.deaths);
        }
        (void)lastSeenScore;
        std::printf("seed %u, %.2f minutes (%llu frames): score %u, level %u, deaths %u, games %u, "
                    "best score %u, best level %u, kills %u, high score %u; peaks: %zu bullets, %zu debris, "
                    "%zu particles\n",
                    seed, stats.frames / 3600.0, static_cast<unsigned long long>(stats.frames), game.Score, game.Level,
                    stats.deaths, stats.games, stats.bestScore, stats.bestLevel, stats.kills, game.HighScore,
                    stats.maxBullets, stats.maxMeats, stats.maxParticles);
        Game = nullptr;
    }
    FreeAssets();
    std::error_code error;
    // Errors are collected, not thrown, and the run leaves the temporary directory before removing
    // it.
    fs::current_path(origin, error);
    fs::remove_all(workDir, error);
    return status;
}
