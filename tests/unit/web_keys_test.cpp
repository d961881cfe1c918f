// The browser's key decoding (web/web_keys.cpp): what a keydown's `key` and `code` become in the
// emulated keyboard. Pure functions, checked here without a browser.
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "runtime/keyboard.h"
#include "web/web_keys.h"

namespace ulm::web {
namespace {

using namespace keycode;

struct Case {
    std::string_view key, code;
    bool ctrl;
    KeyRoute route;
    std::uint32_t expected;
};

TEST(WebKeys, DecodesKeysAsTheDesktopDelivers) {
    const Case cases[] = {
        // Characters by their text, whatever the physical key: é on a French 2 key, ç, a
        // letter with Ctrl held (the key table's Ctrl column comes from the held Ctrl).
        {"é", "Digit2", false, KeyRoute::Key, 0x82},
        {"ç", "Digit9", false, KeyRoute::Key, 0x87},
        {"°", "Minus", false, KeyRoute::Key, 0xF8},
        {"a", "KeyQ", true, KeyRoute::Key, 'a'},
        {"+", "NumpadAdd", false, KeyRoute::Key, '+'},
        // Named keys, the keypad's too while Num Lock is off.
        {"Enter", "NumpadEnter", false, KeyRoute::Key, kEnter},
        {"Backspace", "Backspace", false, KeyRoute::Key, kBackspace},
        {"Home", "Numpad7", false, KeyRoute::Key, kHome},
        {"Delete", "Delete", false, KeyRoute::Key, kDelete},
        {"F10", "F10", false, KeyRoute::Key, kF10},
        {"F12", "F12", false, KeyRoute::Key, kF12},
        {"ArrowUp", "ArrowUp", false, KeyRoute::Key, kUp},
        // Pause, and Break as Chromium reports Ctrl+Pause ("Cancel") and as Ctrl+Scroll Lock.
        {"Pause", "Pause", false, KeyRoute::System, kPause},
        {"Cancel", "Pause", true, KeyRoute::System, kBreak},
        {"Pause", "Pause", true, KeyRoute::System, kBreak},
        {"ScrollLock", "ScrollLock", true, KeyRoute::System, kBreak},
        // Modifiers by their physical side; AltGr is the right Alt.
        {"Shift", "ShiftRight", false, KeyRoute::Modifier, kRightShift},
        {"Control", "ControlLeft", false, KeyRoute::Modifier, kLeftCtrl},
        {"AltGraph", "AltRight", false, KeyRoute::Modifier, kRightAlt},
        {"ScrollLock", "ScrollLock", false, KeyRoute::Modifier, kScrollLockKey},
        // Nothing for keys the emulated keyboard has no use for, or no code page 437 glyph.
        {"Dead", "BracketLeft", false, KeyRoute::None, 0},
        {"€", "KeyE", false, KeyRoute::None, 0},
        {"CapsLock", "CapsLock", false, KeyRoute::None, 0},
        {"ab", "KeyA", false, KeyRoute::None, 0},
        {"", "", false, KeyRoute::None, 0},
    };
    for (const Case& c : cases) {
        const DecodedKey d = decode_key(c.key, c.code, c.ctrl);
        EXPECT_EQ(d.route, c.route) << c.key << " " << c.code;
        EXPECT_EQ(d.code, c.expected) << c.key << " " << c.code;
    }
}

TEST(WebKeys, CodePage437CoversItsUpperHalfOnce) {
    // Every byte from 0x80 up is the image of exactly one character, and ASCII maps to itself.
    int images[256] = {};
    for (char32_t c = 0x20; c < 0x2600; ++c) {
        const std::uint8_t byte = cp437_byte(c);
        ++images[byte];
        if (c >= 0x20 && c < 0x7F) {
            EXPECT_EQ(byte, c);
        }
    }
    for (int byte = 0x80; byte < 0x100; ++byte) EXPECT_EQ(images[byte], 1) << byte;
    EXPECT_EQ(cp437_byte(U'\n'), 0);
    EXPECT_EQ(cp437_byte(0x7F), 0);
}

}  // namespace
}  // namespace ulm::web
