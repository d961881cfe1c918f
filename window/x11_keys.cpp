// X key events to the emulated keyboard's KeyCodes. See window/x11_keys.h.
#include "window/x11_keys.h"

#include <X11/keysym.h>

#include "runtime/keyboard.h"

namespace ulm::x11 {

namespace {

// The character a key gives without Ctrl, from its symbol: Latin-1 symbols are their own
// character, the editing and keypad keys give what a PC keyboard gives. 0 for symbols that
// stand for no character here.
std::uint32_t character_of(unsigned long sym) {
    if ((sym >= XK_space && sym <= XK_asciitilde) ||
        (sym >= XK_nobreakspace && sym <= XK_ydiaeresis)) {
        return static_cast<std::uint32_t>(sym);
    }
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<std::uint32_t>('0' + (sym - XK_KP_0));
    switch (sym) {
        case XK_BackSpace:
            return keycode::kBackspace;
        case XK_Tab:
        case XK_KP_Tab:
        case XK_ISO_Left_Tab:
            return keycode::kTab;
        case XK_Return:
        case XK_KP_Enter:
            return keycode::kEnter;
        case XK_Escape:
            return keycode::kEscape;
        case XK_KP_Space:
            return ' ';
        case XK_KP_Multiply:
            return '*';
        case XK_KP_Add:
            return '+';
        case XK_KP_Separator:
            return ',';
        case XK_KP_Subtract:
            return '-';
        case XK_KP_Decimal:
            return '.';
        case XK_KP_Divide:
            return '/';
        case XK_KP_Equal:
            return '=';
        case XK_Delete:
        case XK_KP_Delete:
            return keycode::kDelete;
        default:
            return 0;
    }
}

}  // namespace

std::optional<std::uint32_t> character_key_code(unsigned long sym, unsigned char reported,
                                                unsigned state) {
    if (const std::uint32_t code = character_of(sym)) return code;
    // A symbol this table does not know (another script, or no event to look at): the
    // character as reported, with Ctrl+letter turned back into the letter.
    std::uint32_t code = reported;
    if ((state & kControlBit) != 0 && reported >= 1 && reported <= 26) {
        code = (state & kShiftBit) != 0 ? reported + 64u : reported + 96u;
    }
    // X reports the Delete key as the character DEL.
    if (code == 127) return keycode::kDelete;
    // X's NUL is Ctrl applied to a key the table above would have named; never a key here.
    if (code == 0) return std::nullopt;
    return code;
}

std::uint32_t system_key_code(unsigned long base_sym, unsigned long sym, unsigned state) {
    const bool ctrl = (state & kControlBit) != 0;
    if (sym == XK_Break || ((base_sym == XK_Pause || sym == XK_Pause) && ctrl)) {
        return keycode::kBreak;
    }
    if (base_sym == XK_Pause || sym == XK_Pause) return keycode::kPause;
    if (base_sym == XK_Scroll_Lock && ctrl) return keycode::kBreak;
    return 0;
}

}  // namespace ulm::x11
