// What an X key event stands for in the emulated keyboard (window/x11_keys.cpp), private to
// window/. Pure functions of the event's key symbols and modifier state, so that they can be
// checked without a display.
//
// X hands the keyboard callbacks the character of a key with Ctrl already applied, and so loses
// what the key was: Ctrl+Return and Ctrl+M both give 13, Ctrl+Tab and Ctrl+I 9, Ctrl+Backspace
// and Ctrl+H 8, and Ctrl+Space, Ctrl+2, Ctrl+@ and Ctrl+` all a NUL byte. The key table wants the
// key itself, with Ctrl held, to pick its Ctrl column; the key symbol still tells it.
#pragma once

#include <cstdint>
#include <optional>

namespace ulm::x11 {

// X's modifier bits (X11/X.h) as the functions below read them.
inline constexpr unsigned kShiftBit = 1u << 0;
inline constexpr unsigned kControlBit = 1u << 2;

// The KeyCode for key_down / key_up of a key that freeglut reports through its keyboard
// callbacks. `sym` is the key symbol X chose for the event (Shift, Lock and the group applied,
// Ctrl not; NoSymbol, 0, when unknown), `reported` the character freeglut passes, `state` the
// X modifier bits. Nothing (no key at all) for a key that stands for no character.
std::optional<std::uint32_t> character_key_code(unsigned long sym, unsigned char reported,
                                                unsigned state);

// The Pause (keycode::kPause) or Break (keycode::kBreak) code of a key press that freeglut does not
// report, or 0. `base_sym` is the key's symbol without modifiers, `sym` the one X chose for the
// event. On a PC keyboard Break is Ctrl+Pause and also Ctrl+Scroll Lock.
std::uint32_t system_key_code(unsigned long base_sym, unsigned long sym, unsigned state);

}  // namespace ulm::x11
