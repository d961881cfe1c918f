// freeglut's special keys as the emulated keyboard's KeyCodes (window/glut_keys.cpp), private to
// window/. A pure table, so that it can be checked without a display.
#pragma once

#include <cstdint>
#include <optional>

namespace ulm {

// The KeyCode for key_down / key_up of the special key freeglut reports as `glut_key` (one of
// its GLUT_KEY_* values), or nothing for a key without a meaning here (keypad centre, Num Lock,
// Super: the lock states come from the X11 layer).
std::optional<std::uint32_t> special_key_code(int glut_key);

}  // namespace ulm
