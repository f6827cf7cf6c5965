// The player's bindings: the defaults, the swap rule, the keys and buttons that are never bound,
// the names both ways; keys translated with them (a bound key gives its action as well as its
// own meaning); the same play on different keys recorded as the same actions; and the window
// procedure noting each physical press once, for the options screen to bind.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/TirraApp.h"
#include "platform/window/InputBindings.h"
#include "platform/window/KeyCodes.h"
#include "platform/window/MessageQueue.h"
#include "tests/support/KeyEvents.h"

namespace wendry {
namespace {

using test::KeyEvent;
using Result = InputBindings::Result;

// Each action index is checked against both default tables, its message code and its name, and
// each default key and button must look back up to its own action. A and X are bound to nothing by
// default, so they give no action.
TEST(InputBindings, DefaultsAreTheArrowsSpaceAndPAndThePadsDpadAStart) {
    const InputBindings b = InputBindings::Defaults();
    // These arrays are indexed by action number, so their order has to follow the Action enum:
    // left, right, fire, pause.
    const int32_t keys[ActionCount] = {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_SPACE, SDL_SCANCODE_P};
    const int32_t buttons[ActionCount] = {SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                                          SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_START};
    // These are the one-byte codes that action messages carry as wParam, as the translation test
    // further down expects.
    const uint8_t codes[ActionCount] = {ActionLeft, ActionRight, ActionFire, ActionPause};
    const char* names[ActionCount] = {"Left", "Right", "Fire", "Pause"};
    for (int a = 0; a < ActionCount; ++a) {
        EXPECT_EQ(b.key[a], keys[a]) << a;
        EXPECT_EQ(b.button[a], buttons[a]) << a;
        EXPECT_EQ(ActionCode(Action(a)), codes[a]);
        EXPECT_EQ(ActionName(Action(a)), names[a]);
        EXPECT_EQ(b.ActionOfKey(keys[a]), Action(a));
        EXPECT_EQ(b.ActionOfButton(buttons[a]), Action(a));
    }
    EXPECT_EQ(b.ActionOfKey(SDL_SCANCODE_A), std::nullopt);
    EXPECT_EQ(b.ActionOfButton(SDL_CONTROLLER_BUTTON_X), std::nullopt);
    // Only the LiveBindings tests rebind CurrentBindings here, and they set it back to the
    // defaults in SetUp and TearDown, so this holds whichever test ran before.
    EXPECT_EQ(CurrentBindings, b) << "live input starts on the defaults";
}

// One bindings value through a run of changes; after each, the whole set of keys or buttons.
TEST(InputBindings, BindingSwapsWithTheActionThatHadItAndRefusesReservedOnes) {
    // A step is one bind attempt and the full table expected after it. key chooses BindKey or
    // BindButton, and altHeld is passed only to BindKey.
    struct Step {
        const char* name;
        bool key;  // else a pad button
        Action action;
        int32_t code;
        bool altHeld;
        Result result;
        int32_t after[ActionCount];
    };
    // Short aliases keep the after columns readable; each column lists the codes for left, right,
    // fire and pause in that order.
    constexpr int32_t L = SDL_SCANCODE_LEFT, R = SDL_SCANCODE_RIGHT, P = SDL_SCANCODE_P, Ctrl = SDL_SCANCODE_LCTRL;
    constexpr int32_t DL = SDL_CONTROLLER_BUTTON_DPAD_LEFT, DR = SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
                      A = SDL_CONTROLLER_BUTTON_A, X = SDL_CONTROLLER_BUTTON_X, St = SDL_CONTROLLER_BUTTON_START;
    // The rows run in order on one value, so each row's after column builds on the row before.
    // After "left on pause's P", Left holds P and Pause takes Left's old L. Binding Right to Ctrl
    // then moves Right's R into Fire's slot, giving {P, Ctrl, R, L}. Binding an action to the key
    // it already holds counts as Bound, not Swapped. A refused row leaves the table exactly as it
    // was. Return is refused only with Alt held, but an Alt key itself binds even with Alt held.
    const Step steps[] = {
        {"fire on Left Ctrl", true, Action::Fire, Ctrl, false, Result::Bound, {L, R, Ctrl, P}},
        {"the same again", true, Action::Fire, Ctrl, false, Result::Bound, {L, R, Ctrl, P}},
        {"left on pause's P: they swap", true, Action::Left, P, false, Result::Swapped, {P, R, Ctrl, L}},
        {"right on fire's key", true, Action::Right, Ctrl, false, Result::Swapped, {P, Ctrl, R, L}},
        {"Escape", true, Action::Pause, SDL_SCANCODE_ESCAPE, false, Result::Reserved, {P, Ctrl, R, L}},
        {"F1", true, Action::Pause, SDL_SCANCODE_F1, false, Result::Reserved, {P, Ctrl, R, L}},
        {"F12", true, Action::Fire, SDL_SCANCODE_F12, false, Result::Reserved, {P, Ctrl, R, L}},
        {"Alt+Enter", true, Action::Fire, SDL_SCANCODE_RETURN, true, Result::Reserved, {P, Ctrl, R, L}},
        {"Alt+keypad Enter", true, Action::Fire, SDL_SCANCODE_KP_ENTER, true, Result::Reserved, {P, Ctrl, R, L}},
        {"no key", true, Action::Fire, SDL_SCANCODE_UNKNOWN, false, Result::Reserved, {P, Ctrl, R, L}},
        {"beyond SDL's keys", true, Action::Fire, SDL_NUM_SCANCODES, false, Result::Reserved, {P, Ctrl, R, L}},
        {"Enter alone", true, Action::Fire, SDL_SCANCODE_RETURN, false, Result::Bound, {P, Ctrl, SDL_SCANCODE_RETURN, L}},
        {"an Alt key, with Alt held", true, Action::Pause, SDL_SCANCODE_LALT, true, Result::Bound,
         {P, Ctrl, SDL_SCANCODE_RETURN, SDL_SCANCODE_LALT}},
        {"pad: fire on X", false, Action::Fire, X, false, Result::Bound, {DL, DR, X, St}},
        {"pad: left on Start: they swap", false, Action::Left, St, false, Result::Swapped, {St, DR, X, DL}},
        {"pad: B", false, Action::Fire, SDL_CONTROLLER_BUTTON_B, false, Result::Reserved, {St, DR, X, DL}},
        {"pad: Back", false, Action::Pause, SDL_CONTROLLER_BUTTON_BACK, false, Result::Reserved, {St, DR, X, DL}},
        {"pad: no button", false, Action::Pause, SDL_CONTROLLER_BUTTON_INVALID, false, Result::Reserved, {St, DR, X, DL}},
        {"pad: beyond SDL's buttons", false, Action::Pause, SDL_CONTROLLER_BUTTON_MAX, false, Result::Reserved,
         {St, DR, X, DL}},
        {"pad: fire back on A", false, Action::Fire, A, false, Result::Bound, {St, DR, A, DL}},
    };
    // The pad rows start from the default buttons, because none of the key rows above touch the
    // button table.
    InputBindings b = InputBindings::Defaults();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // The snapshot is taken so the table this row did not aim at can be checked as unchanged.
        const InputBindings before = b;
        const Result got = s.key ? b.BindKey(s.action, s.code, s.altHeld) : b.BindButton(s.action, s.code);
        EXPECT_EQ(got, s.result);
        // The array reference picks whichever table this row was meant to change, and that table
        // is compared action by action with the after column.
        const int32_t(&now)[ActionCount] = s.key ? b.key : b.button;
        for (int a = 0; a < ActionCount; ++a) EXPECT_EQ(now[a], s.after[a]) << ActionName(Action(a));
        // Keys and buttons are bound apart.
        if (s.key) EXPECT_EQ(std::vector(b.button, b.button + ActionCount), std::vector(before.button, before.button + ActionCount));
        else EXPECT_EQ(std::vector(b.key, b.key + ActionCount), std::vector(before.key, before.key + ActionCount));
    }
}

TEST(InputBindings, NamesAreSdlsAndReservedOrUnknownNamesAreNone) {
    // An empty code means the name must not resolve, either because SDL does not know it or
    // because it names a reserved key or button.
    struct Case {
        const char* name;
        bool key;
        std::string_view text;
        std::optional<int32_t> code;
    };
    using namespace std::string_view_literals;
    // Key names are SDL's key names and pad names are SDL's lower-case button names, matched in
    // any case. The NUL row uses a string_view literal so the view keeps every character after the
    // NUL, and it expects no match rather than a match on the text before the NUL. KeyFromName
    // takes no Alt flag, so Return resolves.
    const Case cases[] = {
        {"space", true, "Space", SDL_SCANCODE_SPACE},
        {"any case", true, "sPACE", SDL_SCANCODE_SPACE},
        {"two words", true, "Left Ctrl", SDL_SCANCODE_LCTRL},
        {"a letter", true, "A", SDL_SCANCODE_A},
        {"Enter: bound only without Alt", true, "Return", SDL_SCANCODE_RETURN},
        {"Escape", true, "Escape", std::nullopt},
        {"F1", true, "F1", std::nullopt},
        {"F12", true, "F12", std::nullopt},
        {"empty", true, "", std::nullopt},
        {"unknown", true, "Hyperspace", std::nullopt},
        {"a name cut short by a NUL", true, "Space\0junk"sv, std::nullopt},
        {"pad: a", false, "a", SDL_CONTROLLER_BUTTON_A},
        {"pad: any case", false, "DPLEFT", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
        {"pad: start", false, "start", SDL_CONTROLLER_BUTTON_START},
        {"pad: b", false, "b", std::nullopt},
        {"pad: back", false, "back", std::nullopt},
        {"pad: empty", false, "", std::nullopt},
        {"pad: unknown", false, "turbo", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lookups return an optional, so an unresolved name compares equal to std::nullopt in
        // the case table.
        EXPECT_EQ(c.key ? InputBindings::KeyFromName(c.text) : InputBindings::ButtonFromName(c.text), c.code);
    }
    // The reverse direction gives the same names. Codes outside SDL's ranges (zero, negative, or
    // the count itself) give an empty name.
    EXPECT_EQ(InputBindings::KeyName(SDL_SCANCODE_LCTRL), "Left Ctrl");
    EXPECT_EQ(InputBindings::ButtonName(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), "dpright");
    EXPECT_EQ(InputBindings::KeyName(SDL_SCANCODE_UNKNOWN), "");
    EXPECT_EQ(InputBindings::KeyName(-1), "");
    EXPECT_EQ(InputBindings::KeyName(SDL_NUM_SCANCODES), "");
    EXPECT_EQ(InputBindings::ButtonName(SDL_CONTROLLER_BUTTON_MAX), "");
}

// Whatever can be bound reads back from its name as the same key or button. SDL names one key
// twice: the second Return some keyboards have is "Return" too, and reads back as the first.
TEST(InputBindings, EveryBindableNameRoundTrips) {
    // Counting the names that were checked lets the floor of 100 catch a loop that passes while
    // checking almost nothing, for example if KeyName returned empty for every code.
    int keys = 0;
    // The loop starts at 1 because scancode 0 is SDL_SCANCODE_UNKNOWN, which gets no name.
    for (int32_t scancode = 1; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const std::string_view name = InputBindings::KeyName(scancode);
        // Passing false for Alt means Return, which is reserved only under Alt, is still checked
        // here.
        if (name.empty() || InputBindings::ReservedKey(scancode, false)) continue;
        ++keys;
        // SDL_SCANCODE_RETURN2 shares the name "Return", so its name is expected to resolve to the
        // first Return.
        const int32_t expected = scancode == SDL_SCANCODE_RETURN2 ? SDL_SCANCODE_RETURN : scancode;
        EXPECT_EQ(InputBindings::KeyFromName(name), expected) << name;
    }
    EXPECT_GT(keys, 100);
    // Buttons start at 0, which is SDL_CONTROLLER_BUTTON_A. Reserved ones such as B and Back are
    // skipped, and every other button must have a name that reads back as itself.
    for (int32_t button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
        if (InputBindings::ReservedButton(button)) continue;
        const std::string_view name = InputBindings::ButtonName(button);
        EXPECT_FALSE(name.empty()) << button;
        EXPECT_EQ(InputBindings::ButtonFromName(name), button) << name;
    }
}

// Key events translated under the defaults and under the player's own bindings.
TEST(MessageQueueBindings, ABoundKeyGivesItsActionBesideItsOwnMeaning) {
    // The custom set binds Fire to Left Ctrl, Left to A, Pause to Left Alt (with Alt held, as
    // pressing it reports) and Right to Return. This leaves Space and the left arrow with no
    // action. ASSERT stops the test if a bind fails, so the cases never run against bindings other
    // than the intended ones.
    InputBindings custom = InputBindings::Defaults();
    ASSERT_EQ(custom.BindKey(Action::Fire, SDL_SCANCODE_LCTRL), Result::Bound);
    ASSERT_EQ(custom.BindKey(Action::Left, SDL_SCANCODE_A), Result::Bound);
    ASSERT_EQ(custom.BindKey(Action::Pause, SDL_SCANCODE_LALT, true), Result::Bound);
    ASSERT_EQ(custom.BindKey(Action::Right, SDL_SCANCODE_RETURN), Result::Bound);
    const InputBindings defaults = InputBindings::Defaults();
    // id builds a key message's own lParam from its scancode, and alt is the bit added to it when
    // Alt is down.
    auto id = [](SDL_Scancode scancode) { return KeyParam::Key(scancode); };
    const int64_t alt = KeyParam::AltDownBit;
    struct Case {
        const char* name;
        // The case holds a reference, which stays valid because both bindings objects outlive the
        // array.
        const InputBindings& bindings;
        SDL_Event event;
        // These are the expected messages in order: the key's own message first, then any action
        // message, whose lParam is 0.
        std::vector<WindowMessage> messages;
    };
    // The own message's wParam follows the keycode, while its lParam and the action follow the
    // scancode. That is why the AZERTY row, with keycode q on scancode A, reads 'Q' yet still
    // moves left. With Alt held, the own message becomes WM_SYSKEYDOWN carrying the Alt bit, but
    // the action stays a plain WM_KEYDOWN. Alt+Return gives no action even though Return is bound
    // to Right.
    const Case cases[] = {
        {"defaults: Left Ctrl is Ctrl", defaults, KeyEvent(SDL_KEYDOWN, SDLK_LCTRL), {{WM_KEYDOWN, 0x11, id(SDL_SCANCODE_LCTRL)}}},
        {"defaults: A is A", defaults, KeyEvent(SDL_KEYDOWN, SDLK_a), {{WM_KEYDOWN, 'A', id(SDL_SCANCODE_A)}}},
        {"defaults: Space fires", defaults, KeyEvent(SDL_KEYDOWN, SDLK_SPACE),
         {{WM_KEYDOWN, MenuAccept, id(SDL_SCANCODE_SPACE)}, {WM_KEYDOWN, ActionFire, 0}}},
        {"Left Ctrl fires", custom, KeyEvent(SDL_KEYDOWN, SDLK_LCTRL),
         {{WM_KEYDOWN, 0x11, id(SDL_SCANCODE_LCTRL)}, {WM_KEYDOWN, ActionFire, 0}}},
        {"Left Ctrl let go", custom, KeyEvent(SDL_KEYUP, SDLK_LCTRL),
         {{WM_KEYUP, 0x11, id(SDL_SCANCODE_LCTRL)}, {WM_KEYUP, ActionFire, 0}}},
        {"Space only accepts", custom, KeyEvent(SDL_KEYDOWN, SDLK_SPACE), {{WM_KEYDOWN, MenuAccept, id(SDL_SCANCODE_SPACE)}}},
        {"A is left", custom, KeyEvent(SDL_KEYDOWN, SDLK_a),
         {{WM_KEYDOWN, 'A', id(SDL_SCANCODE_A)}, {WM_KEYDOWN, ActionLeft, 0}}},
        {"the left arrow is the menus' alone", custom, KeyEvent(SDL_KEYDOWN, SDLK_LEFT),
         {{WM_KEYDOWN, MenuLeft, id(SDL_SCANCODE_LEFT)}}},
        {"by place, not by letter: AZERTY's Q is where A is", custom, KeyEvent(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_A),
         {{WM_KEYDOWN, 'Q', id(SDL_SCANCODE_A)}, {WM_KEYDOWN, ActionLeft, 0}}},
        {"with Alt held, still left", custom, KeyEvent(SDL_KEYDOWN, SDLK_a, KMOD_LALT),
         {{WM_SYSKEYDOWN, 'A', id(SDL_SCANCODE_A) | alt}, {WM_KEYDOWN, ActionLeft, 0}}},
        {"Left Alt pauses; its own message stays a system key", custom, KeyEvent(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT),
         {{WM_SYSKEYDOWN, 0x12, id(SDL_SCANCODE_LALT) | alt}, {WM_KEYDOWN, ActionPause, 0}}},
        {"Left Alt let go", custom, KeyEvent(SDL_KEYUP, SDLK_LALT),
         {{WM_SYSKEYUP, 0x12, id(SDL_SCANCODE_LALT)}, {WM_KEYUP, ActionPause, 0}}},
        {"Enter moves right", custom, KeyEvent(SDL_KEYDOWN, SDLK_RETURN),
         {{WM_KEYDOWN, MenuAccept, id(SDL_SCANCODE_RETURN)}, {WM_KEYDOWN, ActionRight, 0}}},
        {"Alt+Enter stays fullscreen alone", custom, KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_RALT),
         {{WM_SYSKEYDOWN, 0x0D, id(SDL_SCANCODE_RETURN) | alt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // out is sized to MaxTranslated so it can hold everything Translate writes for one event;
        // n is how many messages it wrote.
        WindowMessage out[MessageQueue::MaxTranslated];
        const int n = MessageQueue::Translate(c.event, c.bindings, out);
        // Checking the count first stops the loop from reading slots that Translate left
        // unwritten.
        ASSERT_EQ(n, static_cast<int>(c.messages.size()));
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(out[i].message, c.messages[i].message) << i;
            EXPECT_EQ(out[i].wParam, c.messages[i].wParam) << i;
            EXPECT_EQ(out[i].lParam, c.messages[i].lParam) << i;
        }
    }
}

// These tests run through CurrentBindings, which the queue reads live. Resetting it on both sides
// keeps a rebinding from reaching other tests, including the defaults test.
class LiveBindings : public ::testing::Test {
protected:
    void SetUp() override { CurrentBindings = InputBindings::Defaults(); }
    void TearDown() override { CurrentBindings = InputBindings::Defaults(); }

    // Everything the queue posts for the events, in order.
    static std::vector<WindowMessage> Posted(const std::vector<SDL_Event>& events) {
        // One static queue is shared across calls, so it is cleared first to drop anything a
        // previous call left behind.
        static MessageQueue queue;  // large: kept off the stack
        queue.Clear();
        for (const SDL_Event& e : events) queue.Accept(e);
        std::vector<WindowMessage> posted;
        // Get is called until it returns false, which collects the posted messages in the order
        // they came out.
        for (WindowMessage m; queue.Get(m);) posted.push_back(m);
        return posted;
    }
    static bool IsAction(const WindowMessage& m) {
        // Only the low byte of wParam is compared with the four action codes. Only plain key
        // messages count, so system-key messages are never treated as actions.
        const uint8_t key = m.wParam & 0xFF;
        return (m.message == WM_KEYDOWN || m.message == WM_KEYUP) &&
               (key == ActionLeft || key == ActionRight || key == ActionFire || key == ActionPause);
    }
    static std::vector<WindowMessage> Actions(const std::vector<WindowMessage>& posted) {
        std::vector<WindowMessage> actions;
        for (const WindowMessage& m : posted)
            if (IsAction(m)) actions.push_back(m);
        return actions;
    }
};

// Each message is written as message:wParam:lParam, so a failure shows the whole sequence.
std::string Describe(const std::vector<WindowMessage>& messages) {
    std::string text;
    for (const WindowMessage& m : messages)
        text += " " + std::to_string(m.message) + ":" + std::to_string(m.wParam) + ":" + std::to_string(m.lParam);
    return text;
}

// The same play with the arrows, Space and P, and with A, D, Left Ctrl and Tab bound to the
// same actions: a recording holds the same actions, message for message, whichever keys played.
TEST_F(LiveBindings, TheSamePlayOnOtherKeysRecordsTheSameActions) {
    // The fifth argument of 1 makes the second left event a repeat. The up arrow, which is bound
    // to nothing, adds only its own messages and no action.
    auto play = [](SDL_Keycode left, SDL_Keycode right, SDL_Keycode fire, SDL_Keycode pause) {
        return std::vector<SDL_Event>{
            KeyEvent(SDL_KEYDOWN, left),  KeyEvent(SDL_KEYDOWN, left, KMOD_NONE, 1), KeyEvent(SDL_KEYDOWN, fire),
            KeyEvent(SDL_KEYUP, left),    KeyEvent(SDL_KEYDOWN, right),              KeyEvent(SDL_KEYUP, fire),
            KeyEvent(SDL_KEYDOWN, pause), KeyEvent(SDL_KEYUP, pause),                KeyEvent(SDL_KEYUP, right),
            KeyEvent(SDL_KEYDOWN, SDLK_UP), KeyEvent(SDL_KEYUP, SDLK_UP),
        };
    };
    const std::vector<WindowMessage> arrows = Posted(play(SDLK_LEFT, SDLK_RIGHT, SDLK_SPACE, SDLK_p));
    // Each of these keys is unbound when it is bound here, so there is no swap, and the results
    // are not checked.
    CurrentBindings.BindKey(Action::Left, SDL_SCANCODE_A);
    CurrentBindings.BindKey(Action::Right, SDL_SCANCODE_D);
    CurrentBindings.BindKey(Action::Fire, SDL_SCANCODE_LCTRL);
    CurrentBindings.BindKey(Action::Pause, SDL_SCANCODE_TAB);
    const std::vector<WindowMessage> letters = Posted(play(SDLK_a, SDLK_d, SDLK_LCTRL, SDLK_TAB));

    // The second left event's action carries RepeatBit in lParam, and the up arrow contributes
    // nothing, which makes nine actions in all.
    const std::vector<WindowMessage> expected = {
        {WM_KEYDOWN, ActionLeft, 0},  {WM_KEYDOWN, ActionLeft, KeyParam::RepeatBit}, {WM_KEYDOWN, ActionFire, 0},
        {WM_KEYUP, ActionLeft, 0},    {WM_KEYDOWN, ActionRight, 0},                  {WM_KEYUP, ActionFire, 0},
        {WM_KEYDOWN, ActionPause, 0}, {WM_KEYUP, ActionPause, 0},                    {WM_KEYUP, ActionRight, 0},
    };
    // Messages are compared on the three fields they carry.
    auto same = [](const std::vector<WindowMessage>& a, const std::vector<WindowMessage>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].message != b[i].message || a[i].wParam != b[i].wParam || a[i].lParam != b[i].lParam) return false;
        return true;
    };
    EXPECT_TRUE(same(Actions(arrows), expected)) << Describe(Actions(arrows));
    EXPECT_TRUE(same(Actions(letters), expected)) << Describe(Actions(letters));
    // Only the own meanings differ: the menus' arrows against the letters.
    EXPECT_EQ(arrows.size(), letters.size());
}

// The options screen binds the key being held: its release gives up what its press gave, and
// no action is left held down.
TEST_F(LiveBindings, AKeyReboundWhileHeldReleasesWhatItPressed) {
    // This test uses its own queue instead of Posted, so that the bindings can change between
    // events.
    static MessageQueue queue;
    queue.Clear();
    // Under the defaults, Space is Fire when this press arrives.
    queue.Accept(KeyEvent(SDL_KEYDOWN, SDLK_SPACE));
    // Binding Left to Space swaps, so from here Space is Left. The repeat and the release below
    // must still report Fire, which means the queue keeps the action its press gave.
    CurrentBindings.BindKey(Action::Left, SDL_SCANCODE_SPACE);  // swaps: Fire on the left arrow
    queue.Accept(KeyEvent(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE, 1));
    queue.Accept(KeyEvent(SDL_KEYUP, SDLK_SPACE));
    queue.Accept(KeyEvent(SDL_KEYDOWN, SDLK_SPACE));
    std::vector<WindowMessage> actions;
    for (WindowMessage m; queue.Get(m);)
        if (IsAction(m)) actions.push_back(m);
    // The four actions are the press, the repeat and the release as Fire, then a fresh press as
    // Left.
    ASSERT_EQ(actions.size(), 4u) << Describe(actions);
    EXPECT_EQ(actions[0].wParam, ActionFire);
    EXPECT_EQ(actions[1].wParam, ActionFire) << "the repeat keeps the press's action";
    EXPECT_EQ(actions[2].message, WM_KEYUP);
    EXPECT_EQ(actions[2].wParam, ActionFire);
    EXPECT_EQ(actions[3].message, WM_KEYDOWN);
    EXPECT_EQ(actions[3].wParam, ActionLeft) << "the next press is the new binding's";
}

// Enter pressed with Alt held is a system key (fullscreen); let go after Alt it still comes up
// as one: Enter is the menus' Accept, and a title screen must not start a game from a fullscreen
// switch.
TEST_F(LiveBindings, ASystemKeysReleaseStaysASystemKeysAfterAlt) {
    // The events are Alt down, Return down with Alt, Alt up, then Return up with no modifier.
    // Under the defaults neither key is bound, so each event gives only its own message.
    const std::vector<WindowMessage> posted = Posted({
        KeyEvent(SDL_KEYDOWN, SDLK_LALT, KMOD_LALT), KeyEvent(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT),
        KeyEvent(SDL_KEYUP, SDLK_LALT), KeyEvent(SDL_KEYUP, SDLK_RETURN),
    });
    // Return's release comes after Alt is already up, yet it must not arrive as WM_KEYUP, because
    // that would count as a menu Accept.
    for (const WindowMessage& m : posted) EXPECT_NE(m.message, uint32_t{WM_KEYUP}) << Describe(posted);
    ASSERT_EQ(posted.size(), 4u) << Describe(posted);
    EXPECT_EQ(posted[1].message, uint32_t{WM_SYSKEYDOWN});
    EXPECT_EQ(posted[1].wParam, uint64_t{VK_RETURN});
    EXPECT_EQ(posted[3].message, uint32_t{WM_SYSKEYUP});
    EXPECT_EQ(posted[3].wParam, uint64_t{VK_RETURN});
}

// The window procedure notes the physical key or button of each press: once per press (the
// action message beside the key's own carries no id), never for repeats, and for system keys
// too (without touching the key tables), so the options screen can bind Left Alt.
TEST(BindingPresses, EachPhysicalPressIsNotedOnce) {
    // presses is read as a difference from before, so the count does not have to start at zero.
    // The reset at the end keeps this test's presses out of the others.
    ResetKeys();
    KeyTables& keys = CurrentRun.keys;
    const int64_t alt = KeyParam::AltDownBit, repeat = KeyParam::RepeatBit;
    struct Case {
        const char* name;
        uint32_t message;
        uint8_t key;
        int64_t lParam;
        uint32_t presses;  // after it
        KeyTables::Press last;
    };
    // A Press holds the id, whether it came from the pad, and whether Alt was held. Left Alt's
    // message carries the Alt bit, so its press is noted with altHeld set.
    const KeyTables::Press space{SDL_SCANCODE_SPACE, false, false};
    const KeyTables::Press lalt{SDL_SCANCODE_LALT, false, true};
    const KeyTables::Press padA{SDL_CONTROLLER_BUTTON_A, true, false};
    // The cases run in order on shared tables, and the presses column is cumulative. The action
    // message, the repeat and the release each leave the count and the last press unchanged. The
    // last row is an action message with lParam 0, so the pad A press stays the last one.
    const Case cases[] = {
        {"Space's own message", WM_KEYDOWN, MenuAccept, KeyParam::Key(SDL_SCANCODE_SPACE), 1, space},
        {"its action: no id, no press", WM_KEYDOWN, ActionFire, 0, 1, space},
        {"a repeat", WM_KEYDOWN, MenuAccept, KeyParam::Key(SDL_SCANCODE_SPACE) | repeat, 1, space},
        {"let go", WM_KEYUP, MenuAccept, KeyParam::Key(SDL_SCANCODE_SPACE), 1, space},
        {"Left Alt", WM_SYSKEYDOWN, 0x12, KeyParam::Key(SDL_SCANCODE_LALT) | alt, 2, lalt},
        {"pad A", WM_KEYDOWN, MenuAccept, KeyParam::Button(SDL_CONTROLLER_BUTTON_A), 3, padA},
        {"a recorded message of old", WM_KEYDOWN, ActionLeft, 0, 3, padA},
    };
    const uint32_t before = keys.presses;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // WndProc is called directly with a null window, and the key byte is passed as wParam.
        WndProc(nullptr, c.message, c.key, c.lParam);
        EXPECT_EQ(keys.presses - before, c.presses);
        EXPECT_EQ(keys.lastPress.id, c.last.id);
        EXPECT_EQ(keys.lastPress.fromPad, c.last.fromPad);
        EXPECT_EQ(keys.lastPress.altHeld, c.last.altHeld);
    }
    // This is the slot for the wParam that Left Alt's message carried.
    EXPECT_EQ(keys.down[0x12], 0) << "system keys stay out of the key tables";
    ResetKeys();
}

// Through the queue: Space gives two messages, one press.
TEST_F(LiveBindings, OneKeyPressCountsOnceThroughTheQueue) {
    // The fixture has already restored the default bindings, so Space is Fire here.
    ResetKeys();
    const uint32_t before = CurrentRun.keys.presses;
    const std::vector<WindowMessage> posted =
        Posted({KeyEvent(SDL_KEYDOWN, SDLK_SPACE), KeyEvent(SDL_KEYDOWN, SDLK_SPACE, KMOD_NONE, 1),
                KeyEvent(SDL_KEYUP, SDLK_SPACE)});
    // Each of the three events gives Space's own message plus a Fire action, six messages in all.
    ASSERT_EQ(posted.size(), 6u) << Describe(posted);
    for (const WindowMessage& m : posted) WndProc(nullptr, m.message, m.wParam, m.lParam);
    // Six messages produce one press: the action messages carry no id, and the repeat is skipped.
    EXPECT_EQ(CurrentRun.keys.presses - before, 1u);
    EXPECT_EQ(CurrentRun.keys.lastPress.id, SDL_SCANCODE_SPACE);
    // The release is recorded at both codes, once for Space's own message and once for its Fire
    // action.
    EXPECT_EQ(CurrentRun.keys.released[ActionFire], 1);
    EXPECT_EQ(CurrentRun.keys.released[MenuAccept], 1);
    ResetKeys();
}

}  // namespace
}  // namespace wendry
