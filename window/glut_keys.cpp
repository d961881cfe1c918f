// freeglut's special keys to KeyCodes. See window/glut_keys.h.
#include "window/glut_keys.h"

#include <GL/freeglut.h>

#include "runtime/keyboard.h"

namespace ulm {

namespace {

using namespace keycode;

// One table row: a GLUT_KEY_* value and the KeyCode key_down and key_up receive for it.
struct SpecialKey {
    int glut_key;
    std::uint32_t code;
};

// Delete is not here: freeglut reports it on X as the character 127 (window/x11_keys.cpp).
constexpr SpecialKey kSpecialKeys[] = {
    {GLUT_KEY_F1, kF1},
    {GLUT_KEY_F2, kF1 + 0x100},
    {GLUT_KEY_F3, kF1 + 0x200},
    {GLUT_KEY_F4, kF4},
    {GLUT_KEY_F5, kF1 + 0x400},
    {GLUT_KEY_F6, kF1 + 0x500},
    {GLUT_KEY_F7, kF1 + 0x600},
    {GLUT_KEY_F8, kF1 + 0x700},
    {GLUT_KEY_F9, kF1 + 0x800},
    {GLUT_KEY_F10, kF10},
    {GLUT_KEY_F11, kF11},
    {GLUT_KEY_F12, kF12},
    {GLUT_KEY_LEFT, kLeft},
    {GLUT_KEY_UP, kUp},
    {GLUT_KEY_RIGHT, kRight},
    {GLUT_KEY_DOWN, kDown},
    {GLUT_KEY_PAGE_UP, kPageUp},
    {GLUT_KEY_PAGE_DOWN, kPageDown},
    {GLUT_KEY_HOME, kHome},
    {GLUT_KEY_END, kEnd},
    {GLUT_KEY_INSERT, kInsert},
    {GLUT_KEY_SHIFT_L, kLeftShift},
    {GLUT_KEY_SHIFT_R, kRightShift},
    {GLUT_KEY_CTRL_L, kLeftCtrl},
    {GLUT_KEY_CTRL_R, kRightCtrl},
    {GLUT_KEY_ALT_L, kLeftAlt},
    {GLUT_KEY_ALT_R, kRightAlt},
};

}  // namespace

std::optional<std::uint32_t> special_key_code(int glut_key) {
    // A linear search through kSpecialKeys that returns the code of the first row whose glut_key
    // equals the argument.
    for (const SpecialKey& key : kSpecialKeys) {
        if (key.glut_key == glut_key) return key.code;
    }
    // A value with no row gives nothing, and deliver_key in window/window.cpp then sends neither a
    // press nor a release.
    return std::nullopt;
}

}  // namespace ulm
