// The game world: creation and release, the per-frame state machine and world step, the object
// factories, scoring and extra lives, the convoy of each level and the charger choice.
#include "game/Game.h"

#include <algorithm>

#include "game/Assets.h"
#include "game/Screen.h"
#include "game/Settings.h"
#include "particles/ParticleEngine.h"
#include "platform/audio/Audio.h"
#include "platform/base/Random.h"
#include "platform/window/FrameState.h"

namespace wendry {

namespace {
// The charger interval shrinks by 35 ms per level. Level 34 gives the shortest interval that
// still elapses (a factor of 10); later levels keep it instead of going negative.
constexpr int LastFasterLevel = 34;
constexpr uint32_t BonusLifePoints = 15000;
}  // namespace

TGame::TGame() {
    LoadHighScore();
    State = gsLogo1;
    ParticleEngine = new TParticleEngine(Render, TexParts);
    try {
        SparkFx = ParticleEngine->LoadEffect("data\\particle\\spark.pee");
        FlashFx = ParticleEngine->LoadEffect("data\\particle\\flash.pee");
        BlueFx = ParticleEngine->LoadEffect("data\\particle\\blueq.pee");
    } catch (...) {
        // A missing or short effect file ends the program with its message; free what exists.
        delete ParticleEngine;
        ParticleEngine = nullptr;
        throw;
    }
    Ship = new TShipObj(this, 0, 0);
    Ship->Reset();
    EnemyComparer = new TEnemyComparer();
    for (TFxPoint& light : Lights) {
        ClearFxPoint(light);
        light.Param = 0.2f;
    }
    StateTime = ElapsedMs;
}

TGame::~TGame() {
    KeepHighScoreAtExit();
    ClearWorld();
    delete Ship;
    delete EnemyComparer;
    delete ParticleEngine;
}

bool TGame::Elapsed(uint32_t start, uint32_t ms) {
    return static_cast<uint32_t>(ElapsedMs - start) >= ms;
}

void TGame::PlaySound(uint32_t sample) {
    if (!SoundsEnabled) return;
    const uint32_t channel = BASS_SampleGetChannel(sample, false);
    BASS_ChannelSetAttribute(channel, BASS_ATTRIB_VOL, SoundVolume);
    BASS_ChannelPlay(channel, false);
}

void TGame::Update() {
    BgScroll += 0.15f * DeltaTime;
    if (BgScroll >= 1.0f) BgScroll = 0;

    switch (State) {
    case gsLogo1:
        if (Elapsed(StateTime, 3000)) {
            StateTime = ElapsedMs;
            State = gsLogo2;
        }
        break;
    case gsLogo2:
        if (Elapsed(StateTime, 3000)) State = gsMenu;
        break;
    case gsMenu:
        if (KeyReleased[ActionFire] || KeyReleased[MenuAccept]) NewGame();
        if (KeyReleased[VK_F1]) State = gsHelp;
        break;
    case gsHelp:
        if (KeyReleased[VK_ESCAPE]) State = gsMenu;
        break;
    case gsPlaying:
        break;
    }
    if ((State == gsLogo1 || State == gsLogo2) && (KeyReleased[ActionFire] || KeyReleased[MenuAccept])) State = gsMenu;

    // Off the play screen every key release is seen by exactly one frame.
    if (State != gsPlaying) {
        ResetKeys();
        return;
    }

    // Fire (or Accept, or Pause again) continues a paused game; Escape pauses, and leaves a
    // paused or finished one; Pause pauses.
    const bool resume = KeyReleased[ActionFire] || KeyReleased[MenuAccept] || KeyReleased[ActionPause];
    if (resume && Paused) {
        Paused = false;
        KeyReleased[ActionFire] = KeyReleased[ActionPause] = 0;
    }
    if (KeyReleased[VK_ESCAPE]) {
        if (Paused || GameOver) {
            Score = 0;
            ClearWorld();
            Shockwave.Active = false;
            State = gsMenu;
        } else {
            Paused = true;
        }
        KeyReleased[VK_ESCAPE] = 0;
        KeyReleased[ActionFire] = 0;
    }
    if (KeyReleased[ActionPause] && !GameOver) Paused = true;
    // The menus' codes mean nothing in play: none waits to act on a later pause.
    KeyReleased[ActionPause] = 0;
    for (const uint8_t code : {MenuUp, MenuDown, MenuLeft, MenuRight, MenuAccept}) KeyReleased[code] = 0;
    if (Paused) return;
    StepWorld();
}

void TGame::StepWorld() {
    if (Elapsed(AttackTime, AttackInterval) && Ship->IsActive()) {
        ResetAttackTimer();
        ChooseCharger();
    }

    // The aliens steer by last frame's convoy bounds: measure before they move.
    ConvoyMinX = ConvoyMaxX;
    ConvoyMaxX = 0;
    ConvoyRef = {10, 0};

    Ship->Update();

    for (TEnemyObj* enemy : Enemies) {
        if (enemy->State != esConvoy) continue;
        if (ConvoyMinX >= enemy->X) {
            ConvoyMinX = enemy->X;
            ConvoyRef = enemy->GridPos;
        }
        if (!(ConvoyMaxX > enemy->X)) ConvoyMaxX = enemy->X;
    }

    Enemies.ForEach([](TEnemyObj* enemy) { enemy->Update(); });
    Meats.ForEach([](TEnemyMeats* meats) { meats->Update(); });
    Bullets.ForEach([](TBulletObj* bullet) { bullet->Update(); });

    if (!(ConvoyMinX > 64)) {
        ConvoyDir = 1;
    } else if (ConvoyMaxX >= 960) {
        ConvoyDir = 0;
    }

    ParticleEngine->Update(DeltaTime);

    if (Shockwave.Active) {
        Shockwave.Param = Shockwave.Param + 1.0f * DeltaTime;
        if (!(Shockwave.Param < 0.2f)) Shockwave.Active = false;
    }
}

void TGame::NewGame() {
    Level = 0;
    Score = 0;
    BonusScore = 0;
    Ship->Reset();
    Ship->Lives = 2;
    State = gsPlaying;
    Paused = false;
    GameOver = false;
    ClearWorld();
    NextLevel();
}

void TGame::EndGame() {
    GameOver = true;
    SaveHighScore();
}

void TGame::ClearWorld() {
    for (TEnemyObj* enemy : Enemies) delete enemy;
    for (TBulletObj* bullet : Bullets) delete bullet;
    for (TEnemyMeats* meats : Meats) delete meats;
    Enemies.Clear();
    Bullets.Clear();
    Meats.Clear();
    ParticleEngine->KillAll();
}

int TGame::AddEnemy(uint8_t kind, float x, float y) {
    TEnemyObj* enemy = new TEnemyObj(this, x, y);
    const int index = Enemies.Add(enemy);
    enemy->SetKind(kind);
    return index;
}

void TGame::AddBullet(TGameObj* owner) { Bullets.Add(new TBulletObj(owner, this)); }

void TGame::AddMeats(TEnemyObj* enemy) { Meats.Add(new TEnemyMeats(enemy, this)); }

void TGame::AddScore(uint16_t value) {
    const uint32_t points = value < 4 ? ChargerPoints[value] : value;
    Score += points;
    if (HighScore < Score) HighScore = Score;
    BonusScore += points;
    if (BonusScore >= BonusLifePoints) {
        // Lives is a signed byte: stop at its largest value rather than wrap into a game over.
        if (Ship->Lives < INT8_MAX) ++Ship->Lives;
        BonusScore = 0;
    }
}

int TGame::AllocLight() {
    for (int i = 0; i < 2; ++i) {
        if (!Lights[i].Active) {
            Lights[i].Active = true;
            return i;
        }
    }
    return -1;
}

void TGame::ClearFxPoint(TFxPoint& point) {
    point.Active = false;
    point.X = 0;
    point.Y = 0;
}

void TGame::StartShockwave(float x, float y) {
    Shockwave.Active = true;
    Shockwave.X = x / ScreenWidth;
    Shockwave.Y = y / ScreenHeight;
    Shockwave.Param = 0;
}

void TGame::NextLevel() {
    // The level counter is a byte: it stays at 255 rather than wrap back to 0.
    if (Level < UINT8_MAX) ++Level;
    for (int i = 0; i < 6; ++i) {
        const int kind = ConvoyRows[i][0] - 1;
        const int count = ConvoyRows[i][1];
        for (int a = 0; a < count; ++a) {
            const float x = static_cast<float>(ScreenCenterX - (count * 64) / 2 + a * 64 + 32);
            TEnemyObj* enemy = Enemies[AddEnemy(static_cast<uint8_t>(kind), x, -64)];
            enemy->HomeY = static_cast<float>(i * 32 + 64);
            enemy->GridPos = {a, i};
            // Neighbours bob in opposite directions, and so do the rows.
            const int up = ((a ^ i) & 1) ^ (i != count / 2 - 1 ? 1 : 0);
            enemy->ApplyBob(up != 0 ? 2.0f : -2.0f);
        }
    }
    ResetAttackTimer();
}

void TGame::ResetAttackTimer() {
    AttackTime = ElapsedMs;
    const int r = RandomRange(4, 8);
    const int level = std::min<int>(Level, LastFasterLevel);
    AttackInterval = static_cast<uint32_t>(r * (1200 - 35 * level));
}

void TGame::ChooseCharger() {
    int loColumn = 9, loIndex = 0;
    int hiColumn = 0, hiIndex = 0;
    if (Enemies.Count() == 0 || !Ship->IsActive()) return;
    const int count = Enemies.Count();
    const int m = RandomRange(0, count) + 1;
    // Chargers come from the edges of the formation: the leftmost column found among the first m
    // aliens, or the rightmost among the last m. Columns are positions within the alien's row.
    for (int i = 0; i < m; ++i) {
        const TEnemyObj* enemy = Enemies[i];
        if (enemy->State == esConvoy && enemy->GridPos.X <= loColumn) {
            loColumn = enemy->GridPos.X;
            loIndex = i;
        }
    }
    for (int i = count - 1; i >= count - m; --i) {
        const TEnemyObj* enemy = Enemies[i];
        if (enemy->State == esConvoy && enemy->GridPos.X >= hiColumn) {
            hiColumn = enemy->GridPos.X;
            hiIndex = i;
        }
    }
    if (RandomRange(0, 2) == 1) {
        Enemies[hiIndex]->SetSelected(true);
        Enemies[hiIndex]->DiveSide = 1;
    } else {
        Enemies[loIndex]->SetSelected(true);
        Enemies[loIndex]->DiveSide = 0;
    }
}

}  // namespace wendry
