// Gamepads as key messages, with SDL's virtual joystick as the pad: plugging in and out at any
// time, each button and stick direction on its own meaning and its bound action, the stick's
// dead zone, and the merge with the keyboard and other pads (a key goes up only when nothing
// holds it any more).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/FrameState.h"
#include "platform/window/InputBindings.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/MessageQueue.h"
#include "tests/support/KeyEvents.h"
#include "tests/support/VirtualPad.h"

namespace wendry {
namespace {

using test::VirtualPad;

// A key message reduced to its type and key code; the defaulted == lets whole vectors of them be
// compared with EXPECT_EQ.
struct Key {
    uint32_t message;
    uint8_t key;
    bool operator==(const Key&) const = default;
};
const Key Down(uint8_t key) { return {WM_KEYDOWN, key}; }
const Key Up(uint8_t key) { return {WM_KEYUP, key}; }
// A button's or key's own meaning followed by its action.
std::vector<Key> Downs(uint8_t own, uint8_t action) { return {Down(own), Down(action)}; }
// A release pair in the same order as Downs: own meaning first, then the action.
std::vector<Key> Ups(uint8_t own, uint8_t action) { return {Up(own), Up(action)}; }
// Joins two expected sequences, a's keys before b's, for steps whose single act yields several
// button or key changes.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Text for failure messages: {Down(5), Up(5)} gives " down 5 up 5", and an empty list gives "
// nothing" so the message reads "got nothing".
std::string Describe(const std::vector<Key>& keys) {
    std::string text;
    for (const Key& k : keys) text += (k.message == WM_KEYDOWN ? " down " : " up ") + std::to_string(k.key);
    return text.empty() ? " nothing" : text;
}

class Gamepad : public ::testing::Test {
protected:
    // The hint is set before SDL_Init; the bindings are reset before the queue opens the pads, so
    // every test starts from the defaults and an empty queue.
    void SetUp() override {
        // No window here has the focus; SDL would hold pad input back without this.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
        CurrentBindings = InputBindings::Defaults();
        queue_ = std::make_unique<MessageQueue>();
        ASSERT_TRUE(queue_->OpenGamepads());
        Messages();  // whatever SDL had waiting
    }
    // Tears down in the reverse order of SetUp: the queue goes before SDL_Quit. CurrentBindings is
    // shared by all tests and some tests change it, so the defaults are restored here too.
    void TearDown() override {
        queue_.reset();
        SDL_Quit();
        CurrentBindings = InputBindings::Defaults();
    }
    // The key messages of everything SDL has gathered since the last call.
    std::vector<Key> Messages() {
        // Pump turns SDL's waiting events into window messages; Get then drains them all, keeping
        // only key messages, with wParam cut to its low byte as the key code.
        queue_->Pump();
        std::vector<Key> keys;
        WindowMessage m;
        while (queue_->Get(m))
            if (m.message == WM_KEYDOWN || m.message == WM_KEYUP) keys.push_back({m.message, uint8_t(m.wParam)});
        return keys;
    }
    // Pushes a made-up SDL key event, with the US-layout scancode for the key; the queue sees it
    // only at the next Pump.
    static void Keyboard(SDL_Keycode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = test::UsScancode(key);
        SDL_PushEvent(&e);
    }
    // One act and the exact key messages that this act alone must produce, in order; name labels
    // the failure.
    struct Step {
        const char* name;
        std::function<void()> act;
        std::vector<Key> expected;
    };
    // Messages are read right after each act, so a step's expected list covers only its own act.
    // Held keys carry over from step to step, so the order of steps matters.
    void Play(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            s.act();
            const std::vector<Key> got = Messages();
            EXPECT_EQ(got, s.expected) << s.name << ": got" << Describe(got) << ", expected" << Describe(s.expected);
        }
    }
    // Held through a pointer so TearDown can destroy it before SDL_Quit.
    std::unique_ptr<MessageQueue> queue_;
};

TEST_F(Gamepad, ButtonsAndTheStickAreTheGamesKeys) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    // Drains the messages from plugging the pad in, so the first step sees only its own button.
    Messages();
    EXPECT_EQ(queue_->Pads().Count(), 1);
    // Dead zone traced on the stick: -8000 and 8000 give nothing, while -8001 and 8001 press.
    // Moving further out gives nothing, because the keys are already down. A flick from 8001 to
    // -32768 gives right's ups, then left's downs, in one pump. The vertical axis gives only menu
    // keys.
    Play({
        {"A: accept, and fire", [&] { pad.Button(SDL_CONTROLLER_BUTTON_A, true); }, Downs(MenuAccept, ActionFire)},
        {"A up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_A, false); }, Ups(MenuAccept, ActionFire)},
        {"Back", [&] { pad.Button(SDL_CONTROLLER_BUTTON_BACK, true); }, {Down(VK_ESCAPE)}},
        {"Back up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_BACK, false); }, {Up(VK_ESCAPE)}},
        {"B is Escape too", [&] { pad.Button(SDL_CONTROLLER_BUTTON_B, true); }, {Down(VK_ESCAPE)}},
        {"B up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_B, false); }, {Up(VK_ESCAPE)}},
        {"Start: the shell's, and pause", [&] { pad.Button(SDL_CONTROLLER_BUTTON_START, true); },
         Downs(VK_GAMEPAD_MENU, ActionPause)},
        {"Start up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_START, false); }, Ups(VK_GAMEPAD_MENU, ActionPause)},
        {"d-pad left", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); }, Downs(MenuLeft, ActionLeft)},
        {"d-pad left up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); }, Ups(MenuLeft, ActionLeft)},
        {"d-pad right", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true); }, Downs(MenuRight, ActionRight)},
        {"d-pad right up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false); }, Ups(MenuRight, ActionRight)},
        {"d-pad up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); }, {Down(MenuUp)}},
        {"d-pad up let go", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false); }, {Up(MenuUp)}},
        {"d-pad down", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true); }, {Down(MenuDown)}},
        {"d-pad down let go", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false); }, {Up(MenuDown)}},
        {"Y: options", [&] { pad.Button(SDL_CONTROLLER_BUTTON_Y, true); }, {Down(MenuOptions)}},
        {"Y up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_Y, false); }, {Up(MenuOptions)}},
        {"right shoulder", [&] { pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true); }, {Down(VK_GAMEPAD_RIGHT_SHOULDER)}},
        {"right shoulder up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false); }, {Up(VK_GAMEPAD_RIGHT_SHOULDER)}},
        {"buttons the game gives no meaning: one key, each button pressing it", [&] {
             // X, the left shoulder and the left stick share VK_GAMEPAD_B; each press sends its
             // own down, so three downs arrive.
             for (auto b : {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_LEFTSTICK})
                 pad.Button(b, true);
         }, {Down(VK_GAMEPAD_B), Down(VK_GAMEPAD_B), Down(VK_GAMEPAD_B)}},
        {"it goes up with the last of them", [&] {
             // Of the three releases, only the last sends an up.
             for (auto b : {SDL_CONTROLLER_BUTTON_X, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_LEFTSTICK})
                 pad.Button(b, false);
         }, {Up(VK_GAMEPAD_B)}},
        {"stick inside the dead zone", [&] { pad.StickX(-8000); }, {}},
        {"stick just outside: the menus' left and the ship's", [&] { pad.StickX(-8001); }, Downs(MenuLeft, ActionLeft)},
        {"further out: still the same keys", [&] { pad.StickX(-30000); }, {}},
        {"back to the centre", [&] { pad.StickX(0); }, Ups(MenuLeft, ActionLeft)},
        {"right inside the dead zone", [&] { pad.StickX(8000); }, {}},
        {"right", [&] { pad.StickX(8001); }, Downs(MenuRight, ActionRight)},
        {"flicked across in one move", [&] { pad.StickX(-32768); },
         Ups(MenuRight, ActionRight) + Downs(MenuLeft, ActionLeft)},
        {"centre", [&] { pad.StickX(100); }, Ups(MenuLeft, ActionLeft)},
        {"stick up, menus only", [&] { pad.StickY(-8001); }, {Down(MenuUp)}},
        {"stick down", [&] { pad.StickY(20000); }, {Up(MenuUp), Down(MenuDown)}},
        {"stick y centred", [&] { pad.StickY(8000); }, {Up(MenuDown)}},
    });
}

TEST_F(Gamepad, AKeyGoesUpOnlyWhenNothingHoldsItAnyMore) {
    VirtualPad first, second;
    ASSERT_TRUE(first.Plugged() && second.Plugged()) << SDL_GetError();
    Messages();
    // Both virtual pads are counted after one drain of their connection events.
    EXPECT_EQ(queue_->Pads().Count(), 2);
    const std::vector<Key> fireDown = Downs(MenuAccept, ActionFire), fireUp = Ups(MenuAccept, ActionFire);
    const std::vector<Key> leftDown = Downs(MenuLeft, ActionLeft);
    // A second holder of a key sends its downs again, but the ups come only when the last holder
    // lets go. That holder may be the keyboard, a d-pad button and the stick of one pad, or two
    // pads.
    Play({
        {"keyboard space", [&] { Keyboard(SDLK_SPACE, true); }, fireDown},
        {"pad A too", [&] { first.Button(SDL_CONTROLLER_BUTTON_A, true); }, fireDown},
        {"pad lets go: the keyboard still holds it", [&] { first.Button(SDL_CONTROLLER_BUTTON_A, false); }, {}},
        {"keyboard lets go", [&] { Keyboard(SDLK_SPACE, false); }, fireUp},
        {"pad first", [&] { first.Button(SDL_CONTROLLER_BUTTON_A, true); }, fireDown},
        {"keyboard presses and lets go", [&] { Keyboard(SDLK_SPACE, true); Keyboard(SDLK_SPACE, false); }, fireDown},
        {"pad lets go last", [&] { first.Button(SDL_CONTROLLER_BUTTON_A, false); }, fireUp},
        {"d-pad and stick of one pad", [&] { first.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); first.StickX(-20000); },
         leftDown + leftDown},
        {"d-pad lets go", [&] { first.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); }, {}},
        {"the other pad's stick", [&] { second.StickX(-20000); }, leftDown},
        {"first stick lets go", [&] { first.StickX(0); }, {}},
        {"second stick lets go", [&] { second.StickX(0); }, Ups(MenuLeft, ActionLeft)},
        // Its action was never pressed here, so only its own meaning goes up.
        {"a keyboard key nobody held still goes up", [&] { Keyboard(SDLK_RIGHT, false); }, {Up(MenuRight)}},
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
         Downs(MenuRight, ActionRight) + Downs(MenuAccept, ActionFire) + Downs(VK_GAMEPAD_MENU, ActionPause)},
        {"the keyboard holds space as well", [&] { Keyboard(SDLK_SPACE, true); }, Downs(MenuAccept, ActionFire)},
    });
    // Unplugging lets go of everything the pad held except fire, which the keyboard still holds.
    pad->Unplug();
    std::vector<Key> got = Messages();
    // Sorting by key code keeps the comparison free of the order the releases come in; the
    // expected list is written in that same ascending order.
    std::sort(got.begin(), got.end(), [](const Key& a, const Key& b) { return a.key < b.key; });
    EXPECT_EQ(got, (std::vector<Key>{Up(ActionRight), Up(ActionPause), Up(MenuRight), Up(VK_GAMEPAD_MENU)}))
        << Describe(got);
    EXPECT_EQ(queue_->Pads().Count(), 0);
    Play({{"keyboard lets go", [&] { Keyboard(SDLK_SPACE, false); }, Ups(MenuAccept, ActionFire)}});

    // Plugged in again: a new pad, and it plays.
    pad = std::make_unique<VirtualPad>();
    // The new pad is counted anew: the count went to 0 at the unplug and is 1 again after the
    // drain below.
    ASSERT_TRUE(pad->Plugged());
    Messages();
    EXPECT_EQ(queue_->Pads().Count(), 1);
    Play({{"fire", [&] { pad->Button(SDL_CONTROLLER_BUTTON_A, true); }, Downs(MenuAccept, ActionFire)}});
    // Destroying the pad releases the fire button it held, just as Unplug released the first pad's
    // keys.
    pad.reset();
    EXPECT_EQ(Messages(), Ups(MenuAccept, ActionFire));
}

// Fire on X, Left on the left shoulder: the buttons carry their actions, the defaults' buttons
// keep only their own meanings, and a button let go gives up what its press gave even when the
// bindings changed in between (the options screen binds a button while it is held).
TEST_F(Gamepad, ButtonsGiveTheActionsTheyAreBoundTo) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    Messages();
    // After these bindings, X gives fire with VK_GAMEPAD_B as its own meaning. A keeps only
    // MenuAccept and the d-pad's left keeps only MenuLeft.
    ASSERT_EQ(CurrentBindings.BindButton(Action::Fire, SDL_CONTROLLER_BUTTON_X), InputBindings::Result::Bound);
    ASSERT_EQ(CurrentBindings.BindButton(Action::Left, SDL_CONTROLLER_BUTTON_LEFTSHOULDER), InputBindings::Result::Bound);
    // The rebind step sends nothing. The release after it undoes what the press gave (ActionLeft);
    // only the next press takes the new binding (ActionRight).
    Play({
        {"X fires", [&] { pad.Button(SDL_CONTROLLER_BUTTON_X, true); }, Downs(VK_GAMEPAD_B, ActionFire)},
        {"X up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_X, false); }, Ups(VK_GAMEPAD_B, ActionFire)},
        {"A only accepts", [&] { pad.Button(SDL_CONTROLLER_BUTTON_A, true); }, {Down(MenuAccept)}},
        {"A up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_A, false); }, {Up(MenuAccept)}},
        {"d-pad left: the menus' only", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); }, {Down(MenuLeft)}},
        {"d-pad left up", [&] { pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); }, {Up(MenuLeft)}},
        {"left shoulder", [&] { pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true); }, Downs(VK_GAMEPAD_B, ActionLeft)},
        {"rebound to Right while held", [&] { CurrentBindings.BindButton(Action::Right, SDL_CONTROLLER_BUTTON_LEFTSHOULDER); }, {}},
        {"let go: left goes up, not right", [&] { pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false); },
         Ups(VK_GAMEPAD_B, ActionLeft)},
        {"pressed again: right", [&] { pad.Button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true); }, Downs(VK_GAMEPAD_B, ActionRight)},
        {"B bound by hand acts as Escape alone", [&] {
             // Written straight into the binding table rather than through BindButton; B still
             // sends only VK_ESCAPE, not ActionPause.
             CurrentBindings.button[int(Action::Pause)] = SDL_CONTROLLER_BUTTON_B;
             pad.Button(SDL_CONTROLLER_BUTTON_B, true);
         }, {Down(VK_ESCAPE)}},
    });
}

// The physical button rides in lParam of its own-meaning message only (bits 16-24 and the pad
// bit), so the window procedure counts one press; the action and the stick carry none.
TEST_F(Gamepad, OwnMessagesCarryTheButton) {
    VirtualPad pad;
    ASSERT_TRUE(pad.Plugged()) << SDL_GetError();
    Messages();
    std::vector<WindowMessage> got;
    // Keeps every message, not only key ones, so the size check below also shows that nothing else
    // arrived.
    auto pump = [&] {
        queue_->Pump();
        for (WindowMessage m; queue_->Get(m);) got.push_back(m);
    };
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    pad.StickX(-20000);
    pump();
    // In order: A's MenuAccept and ActionFire downs, then the stick's MenuLeft and ActionLeft
    // downs.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].wParam, MenuAccept);
    EXPECT_EQ(got[0].lParam, KeyParam::Button(SDL_CONTROLLER_BUTTON_A));
    EXPECT_TRUE(KeyParam::HasId(got[0].lParam) && KeyParam::FromPad(got[0].lParam));
    EXPECT_EQ(KeyParam::Id(got[0].lParam), SDL_CONTROLLER_BUTTON_A);
    // The action message and both stick messages carry an lParam of 0.
    for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].lParam, 0) << i;
}

TEST_F(Gamepad, ClosedPadsGiveNothing) {
    VirtualPad pad;
    Messages();
    // Closed after the pad has been seen. Afterwards the pads count as 0, and a press on the
    // still-existing virtual pad yields no key message.
    queue_->CloseGamepads();
    EXPECT_EQ(queue_->Pads().Count(), 0);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(Messages(), std::vector<Key>{});
}

}  // namespace
}  // namespace wendry
