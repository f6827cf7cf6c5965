// Gamepads as key messages, with SDL's virtual joystick as the pad: plugging in and out at any
// time, each button and stick direction on its key, the stick's dead zone, and the merge with
// the keyboard and other pads (a key goes up only when nothing holds it any more).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/FrameState.h"
#include "platform/window/MessageQueue.h"
#include "tests/support/VirtualPad.h"

namespace wendry {
namespace {

using test::VirtualPad;

struct Key {
    uint32_t message;
    uint8_t key;
    bool operator==(const Key&) const = default;
};
const Key Down(uint8_t key) { return {WM_KEYDOWN, key}; }
const Key Up(uint8_t key) { return {WM_KEYUP, key}; }

std::string Describe(const std::vector<Key>& keys) {
    std::string text;
    for (const Key& k : keys) text += (k.message == WM_KEYDOWN ? " down " : " up ") + std::to_string(k.key);
    return text.empty() ? " nothing" : text;
}

class Gamepad : public ::testing::Test {
protected:
    void SetUp() override {
        // No window here has the focus; SDL would hold pad input back without this.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
        queue_ = std::make_unique<MessageQueue>();
        ASSERT_TRUE(queue_->OpenGamepads());
        Messages();  // whatever SDL had waiting
    }
    void TearDown() override {
        queue_.reset();
        SDL_Quit();
    }
    // The key messages of everything SDL has gathered since the last call.
    std::vector<Key> Messages() {
        queue_->Pump();
        std::vector<Key> keys;
        WindowMessage m;
        while (queue_->Get(m))
            if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) keys.push_back({m.message, uint8_t(m.wParam)});
        return keys;
    }
    static void Keyboard(SDL_Keycode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);  // bindings go by the physical key
        SDL_PushEvent(&e);
    }
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<Key> expected;
    };
    void Play(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            s.act();
            const std::vector<Key> got = Messages();
            EXPECT_EQ(got, s.expected) << s.name << ": got" << Describe(got) << ", expected" << Describe(s.expected);
        }
    }
    std::unique_ptr<MessageQueue> queue_;
};

TEST_F(Gamepad, ButtonsAndTheStickAreTheGamesKeys) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    Messages();
    EXPECT_EQ(queue_->Pads().Count(), 1);
    Play({
        {"A down", [&] { pad.Button(SDL_CONTROLLER_BUTTON_A, true); }, {Down(VK_SPACE)}},
        {"A up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_A, false); }, {Up(VK_SPACE)}},
        {"Back", [&] { pad.Button(SDL_CONTROLLER_BUTTON_BACK, true); }, {Down(VK_ESCAPE)}},
        {"Back up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_BACK, false); }, {Up(VK_ESCAPE)}},
        {"Start", [&] { pad.Button(SDL_CONTROLLER_BUTTON_START, true); }, {Down(VK_GAMEPAD_MENU)}},
        {"Start up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_START, false); }, {Up(VK_GAMEPAD_MENU)}},
        {"d-pad left", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); }, {Down(VK_LEFT)}},
        {"d-pad left up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); }, {Up(VK_LEFT)}},
        {"d-pad right", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); }, {Down(VK_RIGHT)}},
        {"d-pad right up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false); }, {Up(VK_RIGHT)}},
        {"right shoulder", [&] { pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true); }, {Down(VK_GAMEPAD_RIGHT_SHOULDER)}},
        {"right shoulder up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false); }, {Up(VK_GAMEPAD_RIGHT_SHOULDER)}},
        {"buttons the game gives no meaning: one key for them all", [&] {
             for (auto b : {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
                            SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_LEFTSHOULDER})
                 pad.Button(b, true);
         }, {Down(VK_GAMEPAD_B)}},
        {"and up again", [&] {
             for (auto b : {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_Y,
                            SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_LEFTSHOULDER})
                 pad.Button(b, false);
         }, {Up(VK_GAMEPAD_B)}},
        {"stick inside the dead zone", [&] { pad.StickX(-8000); }, {}},
        {"stick just outside", [&] { pad.StickX(-8001); }, {Down(VK_LEFT)}},
        {"further out: still the same key", [&] { pad.StickX(-30000); }, {}},
        {"back to the centre", [&] { pad.StickX(0); }, {Up(VK_LEFT)}},
        {"right inside the dead zone", [&] { pad.StickX(8000); }, {}},
        {"right", [&] { pad.StickX(8001); }, {Down(VK_RIGHT)}},
        {"flicked across in one move", [&] { pad.StickX(-32768); }, {Up(VK_RIGHT), Down(VK_LEFT)}},
        {"centre", [&] { pad.StickX(100); }, {Up(VK_LEFT)}},
    });
}

TEST_F(Gamepad, AKeyGoesUpOnlyWhenNothingHoldsItAnyMore) {
    VirtualPad first, second;
    ASSERT_TRUE(first.Plugged() && second.Plugged()) << SDL_GetError();
    Messages();
    EXPECT_EQ(queue_->Pads().Count(), 2);
    Play({
        {"keyboard space", [&] { Keyboard(SDLK_SPACE, true); }, {Down(VK_SPACE)}},
        {"pad A too", [&] { first.Button(SDL_CONTROLLER_BUTTON_A, true); }, {Down(VK_SPACE)}},
        {"pad lets go: the keyboard still holds it", [&] { first.Button(SDL_CONTROLLER_BUTTON_A, false); }, {}},
        {"keyboard lets go", [&] { Keyboard(SDLK_SPACE, false); }, {Up(VK_SPACE)}},
        {"pad first", [&] { first.Button(SDL_CONTROLLER_BUTTON_A, true); }, {Down(VK_SPACE)}},
        {"keyboard presses and lets go", [&] { Keyboard(SDLK_SPACE, true); Keyboard(SDLK_SPACE, false); },
         {Down(VK_SPACE)}},
        {"pad lets go last", [&] { first.Button(SDL_CONTROLLER_BUTTON_A, false); }, {Up(VK_SPACE)}},
        {"d-pad and stick of one pad", [&] { first.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); first.StickX(-20000); },
         {Down(VK_LEFT), Down(VK_LEFT)}},
        {"d-pad lets go", [&] { first.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); }, {}},
        {"the other pad's stick", [&] { second.StickX(-20000); }, {Down(VK_LEFT)}},
        {"first stick lets go", [&] { first.StickX(0); }, {}},
        {"second stick lets go", [&] { second.StickX(0); }, {Up(VK_LEFT)}},
        {"a keyboard key nobody held still goes up", [&] { Keyboard(SDLK_RIGHT, false); }, {Up(VK_RIGHT)}},
    });
}

TEST_F(Gamepad, UnpluggingReleasesWhatThePadHeldAndPadsComeAndGoAtAnyTime) {
    auto pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->Plugged()) << SDL_GetError();
    Messages();
    Play({
        {"hold right, fire and Start",
         [&] {
             pad->StickX(30000);
             pad->Button(SDL_CONTROLLER_BUTTON_A, true);
             pad->Button(SDL_CONTROLLER_BUTTON_START, true);
         },
         {Down(VK_RIGHT), Down(VK_SPACE), Down(VK_GAMEPAD_MENU)}},
        {"the keyboard holds space as well", [&] { Keyboard(SDLK_SPACE, true); }, {Down(VK_SPACE)}},
    });
    pad->Unplug();
    std::vector<Key> got = Messages();
    std::sort(got.begin(), got.end(), [](const Key& a, const Key& b) { return a.key < b.key; });
    EXPECT_EQ(got, (std::vector<Key>{Up(VK_RIGHT), Up(VK_GAMEPAD_MENU)})) << Describe(got);
    EXPECT_EQ(queue_->Pads().Count(), 0);
    Play({{"keyboard lets go", [&] { Keyboard(SDLK_SPACE, false); }, {Up(VK_SPACE)}}});

    // Plugged in again: a new pad, and it plays.
    pad = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad->Plugged());
    Messages();
    EXPECT_EQ(queue_->Pads().Count(), 1);
    Play({{"fire", [&] { pad->Button(SDL_CONTROLLER_BUTTON_A, true); }, {Down(VK_SPACE)}}});
    pad.reset();
    EXPECT_EQ(Messages(), std::vector<Key>{Up(VK_SPACE)});
}

TEST_F(Gamepad, ClosedPadsGiveNothing) {
    VirtualPad pad;
    Messages();
    queue_->CloseGamepads();
    EXPECT_EQ(queue_->Pads().Count(), 0);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(Messages(), std::vector<Key>{});
}

}  // namespace
}  // namespace wendry
