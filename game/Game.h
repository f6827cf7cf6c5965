#pragma once
// The game world: the ship, the live aliens, bullets and debris, the screen state machine, the
// score and the high-score file. The shell creates one TGame after every shared resource exists,
// calls Update and then Draw once per frame, and reads State and Shockwave.
//
// Update runs the world in a fixed order (charger timer, convoy measurement, ship, aliens,
// debris, bullets, convoy direction, particles, shockwave); the order decides which frame sees
// which position, so it must not change.
#include <cstdint>
#include <optional>
#include <string>

#include "game/BulletObj.h"
#include "game/EnemyComparer.h"
#include "game/EnemyMeats.h"
#include "game/EnemyObj.h"
#include "game/FxPoint.h"
#include "game/ObjectList.h"
#include "game/ShipObj.h"
#include "platform/base/RunState.h"

namespace wendry {

class TParticleEngine;

enum TGameState : uint8_t { gsLogo1 = 0, gsLogo2 = 1, gsMenu = 2, gsPlaying = 3, gsHelp = 4 };

// The high-score file (UTF-8). The program sets it at start to the place app/GamePaths chose
// (beside a portable copy's executable, else the user's data folder). Until it is set it names
// score.wdr in the current directory; tests point it into a folder of their own.
extern std::string HighScoreFileName;
// The score held by a high-score file: its first four bytes, unsigned little-endian. Throws
// FileError naming the file when it is missing or shorter than four bytes.
uint32_t ReadHighScoreFile(const std::string& FileName);
// Set for a replay: the game starts with this high score instead of the file's and never reads
// or writes the file, so a replayed game shows what the recorded one showed and cannot change
// the player's real high score. The current run's (platform/base/RunState.h).
inline std::optional<uint32_t>& FixedHighScore = CurrentRun.highScoreInPlay;
// How long a save of the high score waits for the folder's save lock while another copy of the
// game holds it (its save on a slow disk): at game over, with the game on screen, a moment, and
// then the score waits for the next save; at exit, the last chance, much longer. Tests shorten
// them.
struct HighScoreLockWait {
    int GameOverMs = 2000;
    int ExitMs = 30000;
};
extern HighScoreLockWait HighScoreLockWaits;

class TGame {
public:
    using TEnemyComparer = wendry::TEnemyComparer;

    TGame();   // reads the high score, loads the particle effects, creates the ship
    ~TGame();  // clears the world; keeps a high score that beats the file's
    TGame(const TGame&) = delete;
    TGame& operator=(const TGame&) = delete;

    void Update();
    void Draw();
    // The scrolling background alone (screens of the shell's own draw over it).
    void DrawBackground();

    void NewGame();
    void NextLevel();
    void ClearWorld();
    void EndGame();

    int AddEnemy(uint8_t kind, float x, float y);
    void AddBullet(TGameObj* owner);
    void AddMeats(TEnemyObj* enemy);
    void AddScore(uint16_t value);

    int AllocLight();
    static void ClearFxPoint(TFxPoint& point);
    void StartShockwave(float x, float y);

    void ChooseCharger();
    void ResetAttackTimer();

    void LoadHighScore();
    // Game over (and a missing file at start-up): under the folder's save lock, reads the file
    // again and keeps the larger of its score and HighScore, in the file and in HighScore, so
    // another copy's higher score is never overwritten. Never without the lock: while another
    // copy keeps it beyond HighScoreLockWaits.GameOverMs, nothing is written, stderr says so,
    // and the score is saved by the next save. Writes nothing for a replay. Throws FileError
    // naming the file (a damaged file is left alone; a lock file that cannot be opened).
    void SaveHighScore();
    // Shutdown: writes the high score when it beats the file's (a game abandoned with Escape
    // reaches the file no other way), waiting up to HighScoreLockWaits.ExitMs for the lock.
    // Throws FileError naming the file, also when the lock stayed with another copy; once
    // called, the destructor leaves the file alone. Without it the destructor does it,
    // reporting on stderr.
    void KeepHighScore();

    static bool Elapsed(uint32_t start, uint32_t ms);
    static void PlaySound(uint32_t sample);

    void DrawHud();
    void DrawScoreBar();
    void DrawHelp();

    uint8_t Level = 0;
    uint32_t Score = 0;
    uint32_t HighScore = 0;
    uint32_t BonusScore = 0;
    uint32_t AttackTime = 0;
    uint32_t AttackInterval = 0;
    uint32_t StateTime = 0;
    float BgScroll = 0;
    TShipObj* Ship = nullptr;
    TObjectList<TEnemyObj> Enemies{64};
    TObjectList<TBulletObj> Bullets{64};
    TObjectList<TEnemyMeats> Meats{64};
    TEnemyComparer* EnemyComparer = nullptr;
    TParticleEngine* ParticleEngine = nullptr;
    uint8_t ConvoyDir = 0;
    float ConvoyMinX = 0;
    float ConvoyMaxX = 0;
    TPoint ConvoyRef{0, 0};
    bool Paused = false;
    bool GameOver = false;
    TGameState State = gsLogo1;
    TFxPoint Shockwave{};
    TFxPoint Lights[2]{};

private:
    void StepWorld();
    void DrawTitle();
    void DrawPlayField();
    void KeepHighScoreAtExit();
    // The save under the lock; false when another copy held the lock for all of lockWaitMs.
    bool SaveHighScoreLocked(int lockWaitMs);
    bool highScoreKept_ = false;
};

}  // namespace wendry
