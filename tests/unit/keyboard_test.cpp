// Key translation, the key buffer, and the keys that act on the program itself.
#include <algorithm>
#include <functional>
#include <random>

#include <GL/freeglut.h>
#include <X11/keysym.h>

#include "runtime/keyboard.h"
#include "test_support.h"
#include "window/glut_keys.h"
#include "window/x11_keys.h"

namespace ulm {
namespace {

using namespace keycode;
using testing::RuntimeTest;

// Reports lock states and held keys from public fields that each test sets before
// init_keyboard_state or sync_lock_keys reads them, so no real keyboard is consulted.
class FakeKeyboard final : public KeyboardSource {
  public:
    bool caps = false, num = false, scroll = false;
    std::vector<std::uint32_t> physically_held;
    bool caps_lock_on() override { return caps; }
    bool num_lock_on() override { return num; }
    bool scroll_lock_on() override { return scroll; }
    // A linear search of physically_held, so a code listed twice answers the same as a code listed
    // once.
    bool key_held(std::uint32_t code) override {
        return std::find(physically_held.begin(), physically_held.end(), code) !=
               physically_held.end();
    }
};

class KeyboardTest : public RuntimeTest {
  protected:
    // The base SetUp runs first, then the keyboard state is initialised from system_keyboard,
    // whose fields are all off and empty at this point; tests that need other initial values set
    // them and call renew_runtime and init_keyboard_state again.
    void SetUp() override {
        RuntimeTest::SetUp();
        init_keyboard_state(rt, system_keyboard);
    }
    void TearDown() override {
        // The keyboard source is reset to nullptr before the base class tears the runtime down.
        set_keyboard_source(rt, nullptr);
        RuntimeTest::TearDown();
    }
    // Reads one byte of low memory at an absolute offset; head and tail read only the low byte of
    // each buffer offset, and the buffer test checks that the byte after each one stays 0.
    std::uint8_t low(std::size_t offset) { return rt.low_memory[offset]; }
    int head() { return low(lowmem::kKeyBufferHead); }
    int tail() { return low(lowmem::kKeyBufferTail); }
    // The (character, scan) entries waiting in the buffer, oldest first, without removing them.
    std::vector<std::pair<int, int>> entries() {
        std::vector<std::pair<int, int>> out;
        // Offsets are relative to kBiosBase and step by two bytes (character, then scan code),
        // wrapping from 60 back to 30. That gives 16 slots, and head == tail means empty, so at
        // most 15 entries fit. For example, head 58 and tail 32 give the entries at 58, 60 and 30.
        for (int at = head(); at != tail(); at = at == 60 ? 30 : at + 2) {
            out.emplace_back(low(lowmem::kBiosBase + at), low(lowmem::kBiosBase + at + 1));
        }
        return out;
    }
    // Only bit 0 of the suspended word counts as suspended, while any nonzero exit word counts as
    // an exit request.
    bool suspended() { return rt.life.suspended.load() & 1; }
    bool exit_requested() { return rt.life.exit_requested.load() != 0; }
    FakeKeyboard system_keyboard;
};

// A key press and release as the window hands them over: `code` nothing is no key at all.
void press_and_release(Runtime& rt, std::optional<std::uint32_t> code) {
    // A key that the window layer could not translate arrives as an empty optional and sends no
    // events at all.
    if (!code) return;
    key_down(rt, *code);
    key_up(rt, *code);
}

// A freeglut special key (GLUT_KEY_*), pressed and released.
void press_special(Runtime& rt, int glut_key) {
    // The optional from special_key_code is passed on unchanged, so a special key without a code
    // sends nothing.
    press_and_release(rt, special_key_code(glut_key));
}

// One translation example: the modifiers are pressed first and left down, press sends the key, and
// stored lists the expected (character, scan) entries. An empty stored with an empty read means
// the key stores nothing.
struct TranslationCase {
    const char* name;
    std::vector<std::uint32_t> modifiers;  // held (key_down) before the key
    std::function<void()> press;
    std::vector<std::pair<int, int>> stored;
    std::string read;  // what read_key returns for the first entry
};

TEST_F(KeyboardTest, KeysTranslateIntoBufferEntries) {
    // A character as freeglut reports it (Ctrl applied) for an event whose key symbol is not
    // known: the window layer's fallback, which turns Ctrl+letter back into the letter.
    auto ch = [this](unsigned char c, bool ctrl = false, bool shift = false) {
        // The symbol passed to character_key_code is 0, so translation falls back to the character
        // and the Ctrl/Shift state bits.
        const unsigned state = (ctrl ? x11::kControlBit : 0u) | (shift ? x11::kShiftBit : 0u);
        return [this, c, state] { press_and_release(rt, x11::character_key_code(0, c, state)); };
    };
    auto special = [this](int glut_key) {
        return [this, glut_key] { press_special(rt, glut_key); };
    };
    auto code = [this](std::uint32_t c) { return [this, c] { press_and_release(rt, c); }; };
    // Extended keys are stored with character 0 and read back as two characters, NUL and then the
    // scan code; Up stores (0, 72) and reads "\0H" because 'H' is 72. Ctrl+Enter stores 10 rather
    // than 13, and characters with no scan code, such as 233, are stored with scan 0. Code 0x2000
    // stores scan 0x20, its high byte, while 0x1234 stores nothing.
    const std::vector<TranslationCase> cases = {
        {"digit 5", {}, ch('5'), {{53, 6}}, "5"},
        {"Enter", {}, ch(13), {{13, 28}}, "\r"},
        {"Ctrl+Enter", {kLeftCtrl}, code(kEnter), {{10, 28}}, "\n"},
        {"Ctrl+M", {kRightCtrl}, ch(13, true), {{13, 50}}, "\r"},
        {"Ctrl+A", {kLeftCtrl}, ch(1, true), {{1, 30}}, "\x01"},
        {"Ctrl+Shift+A", {kLeftCtrl, kLeftShift}, ch(1, true, true), {{1, 30}}, "\x01"},
        {"Up", {}, special(GLUT_KEY_UP), {{0, 72}}, std::string("\0H", 2)},
        {"Shift+Tab", {kLeftShift}, ch(9), {{0, 15}}, std::string("\0\x0f", 2)},
        {"Ctrl+Tab", {kLeftCtrl}, ch(9), {{0, 148}}, std::string("\0\x94", 2)},
        {"Alt+Tab", {kLeftAlt}, ch(9), {}, ""},
        {"Alt+A", {kLeftAlt}, ch('a'), {{0, 30}}, std::string("\0\x1e", 2)},
        {"Shift+a stays a", {kRightShift}, ch('a'), {{'a', 30}}, "a"},
        {"Ctrl+comma", {kLeftCtrl}, ch(','), {}, ""},
        {"Alt+slash", {kRightAlt}, ch('/'), {{0, 53}}, std::string("\0\x35", 2)},
        {"Ctrl+2", {kLeftCtrl}, ch('2'), {{0, 3}}, std::string("\0\x03", 2)},
        {"Ctrl+at", {kLeftCtrl}, ch('@'), {{0, 3}}, std::string("\0\x03", 2)},
        {"Ctrl+6", {kLeftCtrl}, ch('6'), {{30, 7}}, "\x1e"},
        {"Ctrl+7", {kLeftCtrl}, ch('7'), {}, ""},
        {"Alt+1", {kLeftAlt}, ch('1'), {{0, 120}}, std::string("\0\x78", 2)},
        {"Alt+close paren", {kLeftAlt}, ch(')'), {{0, 129}}, std::string("\0\x81", 2)},
        {"Ctrl+minus", {kLeftCtrl}, ch('-'), {{31, 12}}, "\x1f"},
        {"Ctrl+backslash", {kLeftCtrl}, ch('\\'), {{28, 43}}, "\x1c"},
        {"Ctrl+Backspace", {kLeftCtrl}, ch(8), {{127, 14}}, "\x7f"},
        {"Escape with Ctrl", {kLeftCtrl}, ch(27), {{27, 1}}, "\x1b"},
        {"Delete", {}, ch(127), {{0, 83}}, std::string("\0S", 2)},
        {"Ctrl+Delete", {kLeftCtrl}, ch(127, true), {{0, 147}}, std::string("\0\x93", 2)},
        {"accented letter", {}, ch(233), {{233, 0}}, "\xe9"},
        {"accented letter with Alt", {kLeftAlt}, ch(233), {{233, 0}}, "\xe9"},
        {"control character without scan code", {}, ch(4), {{4, 0}}, "\x04"},
        {"key code 0", {}, code(0), {{0, 0}}, std::string(1, '\0')},
        {"F1", {}, special(GLUT_KEY_F1), {{0, 59}}, std::string("\0;", 2)},
        {"Shift+F1", {kLeftShift}, special(GLUT_KEY_F1), {{0, 84}}, std::string("\0T", 2)},
        {"Ctrl+F10", {kLeftCtrl}, special(GLUT_KEY_F10), {{0, 103}}, std::string("\0g", 2)},
        {"Alt+F12", {kLeftAlt}, special(GLUT_KEY_F12), {{0, 140}}, std::string("\0\x8c", 2)},
        {"Ctrl+Page Up",
         {kRightCtrl},
         special(GLUT_KEY_PAGE_UP),
         {{0, 132}},
         std::string("\0\x84", 2)},
        {"extended key without a row", {}, code(0x2000), {{0, 0x20}}, std::string("\0 ", 2)},
        {"Num Lock as a special key", {}, special(GLUT_KEY_NUM_LOCK), {}, ""},
        {"keypad centre", {}, special(GLUT_KEY_BEGIN), {}, ""},
        {"unknown code", {}, code(123456), {}, ""},
        {"code between characters and extended", {}, code(0x1234), {}, ""},
        {"modifier alone", {}, code(kLeftShift), {}, ""},
        {"Alt+Enter", {kLeftAlt}, ch(13), {}, ""},
    };
    for (const TranslationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh runtime and a fresh keyboard state, so the modifiers held by the
        // previous case, which are never released, cannot leak into this one.
        renew_runtime();
        init_keyboard_state(rt, system_keyboard);
        for (std::uint32_t m : c.modifiers) key_down(rt, m);
        c.press();
        EXPECT_EQ(entries(), c.stored);
        // The first read_key consumes one whole entry, both characters of an extended key
        // included, and the second read proves the buffer is then empty.
        EXPECT_EQ(read_key(rt), c.read);
        EXPECT_EQ(read_key(rt), "");
        // Plain key translation must never pause the program or request an exit, not even for keys
        // that store nothing.
        EXPECT_FALSE(suspended());
        EXPECT_FALSE(exit_requested());
    }
}

// Key events as X reports them: the key's own symbol, the symbol chosen for the event (Shift
// applied, Ctrl not), the character X made of it (Ctrl applied) and the modifier state; the
// modifiers are also held as their special keys report them. The window layer hands Pause and
// Break on as system keys, every other key through its character.
TEST_F(KeyboardTest, XKeyEventsFollowTheKeyTable) {
    // base is the key's unshifted symbol and sym the symbol chosen for the event. character is the
    // byte X produced with Ctrl applied. ends and pauses are the expected exit request and
    // suspension.
    struct Case {
        const char* name;
        std::vector<std::uint32_t> modifiers;
        unsigned state;
        unsigned long base, sym;
        unsigned char character;
        std::vector<std::pair<int, int>> stored;
        std::string read;
        bool ends = false, pauses = false;
    };
    // X's modifier bits (X11/X.h clashes with the test framework's names).
    const unsigned ctrl = x11::kControlBit, shift = x11::kShiftBit, mod1 = 1u << 3, mod2 = 1u << 4;
    // 0 is X's NoSymbol value, which sends the event down the character fallback.
    const unsigned long no_symbol = 0;
    const std::string none;
    const Case cases[] = {
        {"Enter", {}, 0, XK_Return, XK_Return, 13, {{13, 28}}, "\r"},
        {"Ctrl+Enter", {kLeftCtrl}, ctrl, XK_Return, XK_Return, 13, {{10, 28}}, "\n"},
        {"Ctrl+keypad Enter", {kRightCtrl}, ctrl, XK_KP_Enter, XK_KP_Enter, 13, {{10, 28}}, "\n"},
        {"Ctrl+M", {kLeftCtrl}, ctrl, XK_m, XK_m, 13, {{13, 50}}, "\r"},
        {"Ctrl+Shift+M", {kLeftCtrl, kLeftShift}, ctrl | shift, XK_m, XK_M, 13, {{13, 50}}, "\r"},
        {"Ctrl+Space", {kLeftCtrl}, ctrl, XK_space, XK_space, 0, {{32, 57}}, " "},
        {"Ctrl+2", {kLeftCtrl}, ctrl, XK_2, XK_2, 0, {{0, 3}}, std::string("\0\x03", 2)},
        {"Ctrl+at",
         {kLeftCtrl, kRightShift},
         ctrl | shift,
         XK_2,
         XK_at,
         0,
         {{0, 3}},
         std::string("\0\x03", 2)},
        {"Ctrl+grave", {kLeftCtrl}, ctrl, XK_grave, XK_grave, 0, {}, none},
        {"Ctrl+Tab", {kLeftCtrl}, ctrl, XK_Tab, XK_Tab, 9, {{0, 148}}, std::string("\0\x94", 2)},
        {"Ctrl+Shift+Tab",
         {kLeftCtrl, kLeftShift},
         ctrl | shift,
         XK_Tab,
         XK_ISO_Left_Tab,
         9,
         {{0, 148}},
         std::string("\0\x94", 2)},
        {"Shift+Tab",
         {kLeftShift},
         shift,
         XK_Tab,
         XK_ISO_Left_Tab,
         9,
         {{0, 15}},
         std::string("\0\x0f", 2)},
        {"Ctrl+I", {kLeftCtrl}, ctrl, XK_i, XK_i, 9, {{9, 23}}, "\t"},
        {"Ctrl+Backspace", {kLeftCtrl}, ctrl, XK_BackSpace, XK_BackSpace, 8, {{127, 14}}, "\x7f"},
        {"Ctrl+H", {kLeftCtrl}, ctrl, XK_h, XK_h, 8, {{8, 35}}, "\b"},
        {"Ctrl+3 (X gives Escape)", {kLeftCtrl}, ctrl, XK_3, XK_3, 27, {}, none},
        {"Ctrl+8 (X gives 127)", {kLeftCtrl}, ctrl, XK_8, XK_8, 127, {}, none},
        {"Ctrl+left bracket",
         {kLeftCtrl},
         ctrl,
         XK_bracketleft,
         XK_bracketleft,
         27,
         {{27, 26}},
         "\x1b"},
        {"Delete", {}, 0, XK_Delete, XK_Delete, 127, {{0, 83}}, std::string("\0S", 2)},
        {"Ctrl+Delete",
         {kLeftCtrl},
         ctrl,
         XK_Delete,
         XK_Delete,
         127,
         {{0, 147}},
         std::string("\0\x93", 2)},
        {"keypad 1 with Num Lock", {}, mod2, XK_KP_End, XK_KP_1, '1', {{'1', 2}}, "1"},
        {"Alt+a", {kLeftAlt}, mod1, XK_a, XK_a, 'a', {{0, 30}}, std::string("\0\x1e", 2)},
        {"accented letter", {}, 0, XK_eacute, XK_eacute, 233, {{233, 0}}, "\xe9"},
        {"unknown symbol, Ctrl+A", {kLeftCtrl}, ctrl, no_symbol, no_symbol, 1, {{1, 30}}, "\x01"},
        {"unknown symbol, NUL", {kLeftCtrl}, ctrl, no_symbol, no_symbol, 0, {}, none},
        {"Ctrl+Scroll Lock", {kLeftCtrl}, ctrl, XK_Scroll_Lock, XK_Scroll_Lock, 0, {}, none, true},
        {"Ctrl+Pause", {kRightCtrl}, ctrl, XK_Pause, XK_Break, 0, {}, none, true},
        {"Pause", {}, 0, XK_Pause, XK_Pause, 0, {}, none, false, true},
        {"Scroll Lock alone", {}, 0, XK_Scroll_Lock, XK_Scroll_Lock, 0, {}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew_runtime();
        init_keyboard_state(rt, system_keyboard);
        for (std::uint32_t m : c.modifiers) key_down(rt, m);
        // system_key_code returns 0 for an event that is not a system key. A nonzero code is sent
        // as a press (+1) and a release (-1) through on_system_key. Any other event goes through
        // character_key_code, and a missing code sends nothing.
        if (const std::uint32_t system = x11::system_key_code(c.base, c.sym, c.state)) {
            on_system_key(rt, system, +1);
            on_system_key(rt, system, -1);
        } else if (auto code = x11::character_key_code(c.sym, c.character, c.state)) {
            key_down(rt, *code);
            key_up(rt, *code);
        }
        EXPECT_EQ(entries(), c.stored);
        EXPECT_EQ(read_key(rt), c.read);
        // Here exit and suspension are compared with the case: Ctrl+Scroll Lock and Ctrl+Pause
        // (Break) request an exit, Pause alone suspends, and Scroll Lock alone does neither.
        EXPECT_EQ(exit_requested(), c.ends);
        EXPECT_EQ(suspended(), c.pauses);
    }
}

TEST_F(KeyboardTest, BufferHoldsFifteenKeysAndWrapsAround) {
    // Presses without releases each store an entry; the 16th finds the buffer full at 15 and is
    // dropped.
    for (int i = 0; i < 16; ++i) key_down(rt, 'a' + i);
    ASSERT_EQ(entries().size(), 15u);
    EXPECT_EQ(entries().back(), std::make_pair(int('o'), 24));  // the 16th ('p') was dropped
    // Entries come back oldest first, one character per read for these plain keys.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(read_key(rt), std::string(1, char('a' + i)));
    EXPECT_EQ(read_key(rt), "");
    // Many more keys than slots, read as they come: the offsets wrap from 60 back to 30.
    for (int i = 0; i < 100; ++i) {
        // Storing one key and reading it straight away moves head and tail one slot each time, so
        // 100 rounds pass the wrap point at 60 several times.
        key_down(rt, '0' + i % 10);
        ASSERT_EQ(read_key(rt), std::string(1, char('0' + i % 10))) << i;
        // Head must stay on an even slot offset between 30 and 60 inclusive after every wrap.
        ASSERT_GE(head(), 30);
        ASSERT_LE(head(), 60);
        ASSERT_EQ(head() % 2, 0);
    }
    EXPECT_EQ(low(lowmem::kKeyBufferHead + 1), 0);
    EXPECT_EQ(low(lowmem::kKeyBufferTail + 1), 0);
}

TEST_F(KeyboardTest, HeldKeyRepeatsUntilTheBufferIsFull) {
    // Auto-repeat arrives as repeated presses; every repeat is stored until the buffer fills, and
    // the release stores nothing more.
    for (int i = 0; i < 40; ++i) key_down(rt, 'x');  // auto-repeat: presses without releases
    EXPECT_EQ(entries().size(), 15u);
    key_up(rt, 'x');
    EXPECT_EQ(entries().size(), 15u);
}

TEST_F(KeyboardTest, ReadKeyWaitsWhileAnErrorIsPending) {
    key_down(rt, 'q');
    // While error 5 is pending, read_key returns nothing and leaves the stored 'q' in place.
    // Clearing pending_error directly lets the next read take it.
    raise_error(rt, 5);
    EXPECT_EQ(read_key(rt), "");
    EXPECT_EQ(entries().size(), 1u);
    rt.errors.pending_error = 0;
    EXPECT_EQ(read_key(rt), "q");
}

TEST_F(KeyboardTest, PauseSuspendsAndTheNextKeyResumesWithoutBeingStored) {
    // Pause sets the suspended bit and stores 1 in pending_event.
    on_system_key(rt, kPause, +1);
    EXPECT_TRUE(suspended());
    EXPECT_EQ(rt.life.pending_event.load(), 1);
    on_system_key(rt, kPause, -1);  // releases never resume
    EXPECT_TRUE(suspended());
    on_system_key(rt, kPause, +1);  // Pause again: still suspended
    EXPECT_TRUE(suspended());
    // The next key press after Pause resumes the program and is swallowed, even a modifier. Its
    // release stores nothing either.
    key_down(rt, kLeftShift);
    EXPECT_FALSE(suspended());
    key_up(rt, kLeftShift);
    EXPECT_TRUE(entries().empty());

    on_system_key(rt, kPause, +1);
    // After a fresh Pause, the 'z' press only resumes, and the repeat that follows is stored as
    // (122, 44).
    key_down(rt, 'z');
    EXPECT_FALSE(suspended());
    EXPECT_TRUE(entries().empty());
    key_down(rt, 'z');  // the next press is an ordinary key again
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{'z', 44}}));
}

TEST_F(KeyboardTest, CtrlNumLockPausesLikePause) {
    // With Ctrl held, the Num Lock on code suspends the program just as Pause does.
    key_down(rt, kRightCtrl);
    key_down(rt, kNumLockOn);
    EXPECT_TRUE(suspended());
}

// Each exit key is pressed after Pause has suspended the program. The exit request is taken,
// nothing is stored, and the program stays suspended. Ctrl+Break needs no held modifier because
// kBreak is a code of its own.
TEST_F(KeyboardTest, BreakAndAltF4EndEvenWhileSuspended) {
    struct Case {
        const char* name;
        std::uint32_t modifier;  // held before Pause; 0 for none
        std::function<void()> key;
    };
    const Case cases[] = {
        {"Ctrl+Break", 0, [&] { on_system_key(rt, kBreak, +1); }},
        {"Ctrl+Scroll Lock", kLeftCtrl, [&] { key_down(rt, kScrollLockKey); }},
        {"Alt+F4", kLeftAlt, [&] { key_down(rt, *special_key_code(GLUT_KEY_F4)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        renew_runtime();
        init_keyboard_state(rt, system_keyboard);
        if (c.modifier) key_down(rt, c.modifier);
        on_system_key(rt, kPause, +1);
        c.key();
        EXPECT_TRUE(exit_requested());
        EXPECT_TRUE(suspended());  // tested before the resume rule
        EXPECT_TRUE(entries().empty());
    }
}

TEST_F(KeyboardTest, F4WithoutAltIsAnOrdinaryKey) {
    // Without Alt, F4 is stored as the extended entry (0, 62) and requests nothing.
    press_special(rt, GLUT_KEY_F4);
    EXPECT_FALSE(exit_requested());
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{0, 62}}));
}

TEST_F(KeyboardTest, AltEnterCyclesTheDisplayModeAndStoresNothing) {
    // Alt+Enter stores nothing, requests the next display mode (full screen stretched after the
    // first press) and forces a rebuild. Each repeat while Alt is held steps once more, and the
    // fifth step returns to kNoModeRequest with smooth scaling off.
    key_down(rt, kRightAlt);
    key_down(rt, kEnter);
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(rt.present.mode_request.load(), DisplayMode::FullScreenStretched);
    EXPECT_TRUE(rt.present.force_rebuild.load());
    for (int i = 0; i < 4; ++i) key_down(rt, kEnter);  // held Enter repeating
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(rt.present.mode_request.load(), kNoModeRequest);  // five steps: back to windowed
    EXPECT_FALSE(rt.present.smooth_scaling.load());
}

TEST_F(KeyboardTest, ModifierAndLockFlagBytes) {
    auto flags = [this] {
        return std::vector<int>{low(lowmem::kKeyboardFlags0), low(lowmem::kKeyboardFlags1),
                                low(lowmem::kKeyboardFlags2)};
    };
    // Only bit 0x10 of the third flag byte is set on a fresh keyboard. Right Shift, Ctrl and Alt
    // set 0x01, 0x04 and 0x08 in the first byte; left Ctrl also sets 0x01 in the second byte and
    // right Alt sets 0x02 in the third. Releasing them restores the start values.
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0x10}));
    key_down(rt, kRightShift);
    key_down(rt, kLeftCtrl);
    key_down(rt, kRightAlt);
    EXPECT_EQ(flags(), (std::vector<int>{0x01 | 0x04 | 0x08, 0x01, 0x10 | 0x02}));
    key_up(rt, kRightShift);
    key_up(rt, kLeftCtrl);
    key_up(rt, kRightAlt);
    EXPECT_EQ(flags(), (std::vector<int>{0, 0, 0x10}));

    // Scroll Lock toggles its state once per press, not on repeats or releases.
    key_down(rt, kScrollLockKey);
    // The second press is a repeat: the Scroll Lock state (0x10 in the first byte) toggles only
    // once, and the held bit 0x10 in the second byte clears on release.
    key_down(rt, kScrollLockKey);
    EXPECT_EQ(flags()[0], 0x10);
    EXPECT_EQ(flags()[1], 0x10);
    key_up(rt, kScrollLockKey);
    EXPECT_EQ(flags(), (std::vector<int>{0x10, 0, 0x10}));
    // A second full press and release toggles the state back off.
    key_down(rt, kScrollLockKey);
    key_up(rt, kScrollLockKey);
    EXPECT_EQ(flags()[0], 0);

    // Insert toggles the insert state (not with a modifier held) and is stored as a key.
    const std::uint32_t insert = *special_key_code(GLUT_KEY_INSERT);
    // Insert sets the toggle bit 0x80 in the first byte and the held bit 0x80 in the second. The
    // repeat leaves the toggle alone, and the press with Shift held does not toggle. All three
    // presses are stored as (0, 82).
    key_down(rt, insert);
    EXPECT_EQ(flags()[0], 0x80);
    EXPECT_EQ(flags()[1], 0x80);
    key_down(rt, insert);  // repeat while held: no toggle
    key_up(rt, insert);
    EXPECT_EQ(flags(), (std::vector<int>{0x80, 0, 0x10}));
    key_down(rt, kLeftShift);
    press_special(rt, GLUT_KEY_INSERT);
    key_up(rt, kLeftShift);
    EXPECT_EQ(flags()[0], 0x80);
    EXPECT_EQ(entries(), (std::vector<std::pair<int, int>>{{0, 82}, {0, 82}, {0, 82}}));
}

TEST_F(KeyboardTest, LockStatesFollowTheSystemKeyboard) {
    // sync_lock_keys copies Caps (0x40), Num (0x20) and Scroll (0x10) from the source into the
    // first flag byte. It stores no key and does not suspend, even when Num Lock turns on with no
    // Ctrl held.
    system_keyboard.caps = true;
    system_keyboard.scroll = true;
    sync_lock_keys(rt);
    EXPECT_EQ(low(lowmem::kKeyboardFlags0), 0x40 | 0x10);
    system_keyboard.caps = false;
    system_keyboard.num = true;
    sync_lock_keys(rt);
    EXPECT_EQ(low(lowmem::kKeyboardFlags0), 0x20 | 0x10);
    EXPECT_FALSE(suspended());
    EXPECT_TRUE(entries().empty());
    // Num Lock turning on while Ctrl is held is Ctrl+Num Lock: the program pauses.
    system_keyboard.num = false;
    // Num Lock is synced off first, so that the next sync sees it turn on while Ctrl is down.
    sync_lock_keys(rt);
    key_down(rt, kLeftCtrl);
    system_keyboard.num = true;
    sync_lock_keys(rt);
    EXPECT_TRUE(suspended());
}

TEST_F(KeyboardTest, InitialStateComesFromTheSystemKeyboard) {
    system_keyboard.caps = true;
    system_keyboard.num = true;
    system_keyboard.physically_held = {kLeftShift, kRightAlt};
    // SetUp already initialised the keyboard before these fields were set, so the runtime is
    // renewed and initialised again to read them.
    renew_runtime();
    init_keyboard_state(rt, system_keyboard);
    // Held left Shift gives 0x02 and held right Alt 0x08 in the first byte, plus 0x02 in the
    // third; Caps and Num give 0x40 and 0x20. The buffer starts empty with head and tail at 30.
    EXPECT_EQ(low(lowmem::kKeyboardFlags0), 0x02 | 0x08 | 0x20 | 0x40);
    EXPECT_EQ(low(lowmem::kKeyboardFlags2), 0x10 | 0x02);
    EXPECT_EQ(head(), 30);
    EXPECT_EQ(tail(), 30);
    EXPECT_FALSE(suspended());
}

TEST_F(KeyboardTest, AnyEventSequenceKeepsTheBufferConsistent) {
    const std::uint32_t codes[] = {0,
                                   'a',
                                   'Z',
                                   '5',
                                   kEnter,
                                   kTab,
                                   kBackspace,
                                   kEscape,
                                   127,
                                   200,
                                   255,
                                   kF1,
                                   kF4,
                                   kUp,
                                   kInsert,
                                   kDelete,
                                   kF12,
                                   0x0100,
                                   0xFF00,
                                   0x1234,
                                   kPause,
                                   kBreak,
                                   kLeftShift,
                                   kRightCtrl,
                                   kLeftAlt,
                                   kNumLockOn,
                                   kCapsLockOn,
                                   kScrollLockKey,
                                   kScrollLockState,
                                   kInsertState,
                                   kZeroCode,
                                   99999999};
    // The fixed seed makes the 20000 random steps the same on every run.
    std::mt19937 random(20260318);
    for (int i = 0; i < 20000; ++i) {
        const std::uint32_t code = codes[random() % std::size(codes)];
        switch (random() % 4) {
            case 0:
                key_down(rt, code);
                break;
            case 1:
                key_up(rt, code);
                break;
            case 2: {
                const RtString k = read_key(rt);
                // One read returns at most one entry, which is either a single character or NUL
                // plus a scan code.
                ASSERT_LE(k.size(), 2u);
                break;
            }
            default:
                // Keys pressed while the program is suspended only resume it, so clearing the bit
                // here keeps a drawn Pause from swallowing later presses for the rest of the run.
                rt.life.suspended.store(0);
                break;
        }
        // After any step, tail stays on an even slot offset in 30..60 and the buffer never holds
        // more than 15 entries.
        ASSERT_GE(tail(), 30);
        ASSERT_LE(tail(), 60);
        ASSERT_EQ(tail() % 2, 0);
        ASSERT_LE(entries().size(), 15u);
    }
}

}  // namespace
}  // namespace ulm
