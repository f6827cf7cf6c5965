#pragma once
// A game world for tests, without a render device: textures that carry only their sizes, sound
// off, a seeded generator and a clock the test advances frame by frame. The world runs in a
// fresh temporary directory (so "score.wdr" never touches the repository's file) that holds the
// particle effects the game loads: copies of data/particle/*.pee, an error naming the file when
// one is missing. A test that wants effects that give off nothing asks for them by name with
// WriteStandInEffectFiles.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/TirraTexture.h"
#include "game/Game.h"

namespace wendry::test {

// Writes silent stand-ins of the game's three effect files (spark.pee, flash.pee, blueq.pee) into
// directory: emitters that live a second and give off nothing. Throws FileError naming a file
// that cannot be written.
void WriteStandInEffectFiles(const std::string& directory);

class GameWorld {
public:
    // Creates the world at ElapsedMs = startMs with the generator seeded by seed.
    explicit GameWorld(uint32_t seed = 1, uint32_t startMs = 1000, bool createGame = true);
    ~GameWorld();

    // Advances the clock by ms (DeltaTime = ms / 1000) and runs one TGame::Update.
    void Frame(uint32_t ms = 16);
    // Runs frames of ms until the predicate holds or maxFrames ran; returns whether it held.
    template <class Predicate>
    bool RunUntil(Predicate predicate, int maxFrames = 10000, uint32_t ms = 16) {
        for (int i = 0; i < maxFrames; ++i) {
            if (predicate()) return true;
            Frame(ms);
        }
        return predicate();
    }

    // Starts a game from the title (as the space bar would) and lets the ship become active and
    // unprotected, the convoy settle in formation. The ship is moved far to the side so that
    // diving aliens never ram it unless a test puts it back.
    void StartGame();
    void ReleaseKey(uint8_t key);

    TGame& G() { return *game_; }
    void CreateGame();
    void DestroyGame();
    const std::string& Directory() const { return directory_; }
    std::string PathOf(const std::string& name) const { return directory_ + "/" + name; }

private:
    std::string directory_;
    std::string previousDirectory_;
    std::unique_ptr<TGame> game_;
};

}  // namespace wendry::test
