// What a browser key event stands for in the emulated keyboard (web/web_keys.cpp), private to
// web/. Pure functions of the event's `key` (the text or name of the key, the layout and Shift
// applied) and `code` (the physical key), so that they can be checked outside a browser.
#pragma once

#include <cstdint>
#include <string_view>

namespace ulm::web {

// How a key reaches the runtime: through key_down / key_up, through on_system_key (Pause and
// Break, which act on the program), or as a modifier the keyboard source also reports held.
enum class KeyRoute { None, Key, System, Modifier };

struct DecodedKey {
    KeyRoute route = KeyRoute::None;
    std::uint32_t code = 0;  // a KeyCode (runtime/keyboard.h)
};

// The key of a keydown event. A character is its code page 437 byte, whatever layout typed it
// (Ctrl and Alt chords keep the character and let the held modifiers pick the key table's
// column); the editing, function and modifier keys are named by `key` or `code`. Ctrl+Pause
// arrives as the key "Cancel" and is Break, like Ctrl+Scroll Lock. Nothing (route None) for keys
// the emulated keyboard has no use for (dead keys, the lock keys themselves, system keys).
DecodedKey decode_key(std::string_view key, std::string_view code, bool ctrl);

// The code page 437 byte of a Unicode character, 0 when it has none. Control characters have
// none: keys that give them are named keys here.
std::uint8_t cp437_byte(char32_t c);

}  // namespace ulm::web
