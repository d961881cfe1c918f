// Key events: copied in order from inside Xlib, translated later on the window thread. They give
// the runtime what freeglut does not (Pause, Break and Shift+Tab) and keep the lock and modifier
// states; the other keys reach it through freeglut's callbacks, which first drain this queue so
// that Pause and Break keep their place among them.
#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "runtime/keyboard.h"
#include "window/x11_internal.h"
#include "window/x11_keys.h"
#include "window/x11_platform.h"

namespace ulm::x11 {

namespace {

// Runs under Xlib's lock: copies the event and nothing more.
Bool key_hook(Display* d, XEvent* re, xEvent* ev) {
    KeyEvents& keys = x11_state().keys;
    const int type = ev->u.u.type & 0x7f;
    const Bool keep =
        (type == KeyPress ? keys.original_key_press : keys.original_key_release)(d, re, ev);
    if (keep) keys.queue.push(re->xkey, keys.system_keycode[re->xkey.keycode & 0xff]);
    return keep;
}

void find_system_keycodes(Display* d, KeyEvents& keys) {
    int first = 0, last = 0;
    XDisplayKeycodes(d, &first, &last);
    for (int code = std::max(first, 0); code <= std::min(last, 255); ++code) {
        const KeySym sym = XkbKeycodeToKeysym(d, static_cast<KeyCode>(code), 0, 0);
        keys.system_keycode[static_cast<std::size_t>(code)] = sym == XK_Pause || sym == XK_Break;
    }
}

// The keys the keyboard source reports as held, by their symbol without modifiers.
struct ModifierKey {
    KeySym sym;
    std::uint32_t code;
};
constexpr ModifierKey kModifierKeys[] = {
    {XK_Shift_L, keycode::kLeftShift},
    {XK_Shift_R, keycode::kRightShift},
    {XK_Control_L, keycode::kLeftCtrl},
    {XK_Control_R, keycode::kRightCtrl},
    {XK_Alt_L, keycode::kLeftAlt},
    {XK_Meta_L, keycode::kLeftAlt},
    {XK_Alt_R, keycode::kRightAlt},
    {XK_Meta_R, keycode::kRightAlt},
    {XK_ISO_Level3_Shift, keycode::kRightAlt},
    {XK_Scroll_Lock, keycode::kScrollLockKey},
};

std::uint32_t modifier_code(KeySym sym) {
    for (const ModifierKey& key : kModifierKeys) {
        if (key.sym == sym) return key.code;
    }
    return 0;
}

// Whether freeglut calls a keyboard or special callback for the event: it does when the key
// gives characters or is one of its special keys.
bool reported_by_freeglut(int characters, KeySym sym) {
    if (characters > 0) return true;
    if (sym >= XK_F1 && sym <= XK_F12) return true;
    switch (sym) {
        case XK_Left:
        case XK_Up:
        case XK_Right:
        case XK_Down:
        case XK_Prior:
        case XK_Next:
        case XK_Home:
        case XK_End:
        case XK_Insert:
        case XK_Delete:
        case XK_KP_Left:
        case XK_KP_Up:
        case XK_KP_Right:
        case XK_KP_Down:
        case XK_KP_Prior:
        case XK_KP_Next:
        case XK_KP_Home:
        case XK_KP_End:
        case XK_KP_Insert:
        case XK_KP_Delete:
        case XK_KP_Begin:
        case XK_Num_Lock:
        case XK_Shift_L:
        case XK_Shift_R:
        case XK_Control_L:
        case XK_Control_R:
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Super_L:
        case XK_Super_R:
            return true;
        default:
            return false;
    }
}

struct Translated {
    bool lock_changed = false;  // the event may have changed a lock state
    bool reported = false;      // freeglut calls one of its key callbacks for it
    KeySym sym = NoSymbol;      // the symbol X chose for it (Shift applied, Ctrl not)
};

// Shift+Tab gives no characters on X, so freeglut drops it; a PC keyboard gives Tab.
void deliver_shift_tab(KeySym shifted, unsigned state, bool press) {
    const std::uint32_t tab =
        character_key_code(shifted, keycode::kTab, state).value_or(keycode::kTab);
    if (press) {
        key_down(window_runtime(), tab);
    } else {
        key_up(window_runtime(), tab);
    }
}

// Pause and Break, which freeglut does not report. Break is decided at the press: Ctrl may well
// be released first, so the release repeats what the press sent. Returns true when the event
// was one of them.
bool deliver_system_key(KeyEvents& keys, unsigned code, KeySym sym, KeySym shifted, unsigned state,
                        bool press) {
    if (const std::uint32_t system_code = press ? system_key_code(sym, shifted, state) : 0) {
        keys.system_key_down[code] = system_code;
        on_system_key(window_runtime(), system_code, +1);
        return true;
    }
    if (!press && keys.system_key_down[code] != 0) {
        const std::uint32_t system_code = keys.system_key_down[code];
        keys.system_key_down[code] = 0;
        on_system_key(window_runtime(), system_code, -1);
        return true;
    }
    return false;
}

// The modifiers and Scroll Lock as the keyboard source reports them to the runtime.
void track_modifier(LockKeys& locks, KeySym sym, bool press, bool repeat) {
    const std::uint32_t modifier = modifier_code(sym);
    if (modifier == 0) return;
    locks.source.set_held(modifier, press);
    if (modifier == keycode::kScrollLockKey && press && !repeat) {
        // The usual keymap gives Scroll Lock no lock action: keep its toggle here.
        locks.source.scroll.store(!locks.source.scroll.load(), std::memory_order_release);
    }
}

Translated translate_key_event(XKeyEvent& ev) {
    X11State& x = x11_state();
    const unsigned code = ev.keycode & 0xff;
    const bool press = ev.type == KeyPress;
    const bool repeat = press && x.keys.keycode_down[code];  // detectable repeat: presses only
    x.keys.keycode_down[code] = press;
    const KeySym sym = XLookupKeysym(&ev, 0);
    char text[8];
    KeySym shifted = NoSymbol;
    const int characters = XLookupString(&ev, text, sizeof text, &shifted, nullptr);
    Translated result;
    result.reported = reported_by_freeglut(characters, shifted);
    result.lock_changed = sym == XK_Caps_Lock || sym == XK_Num_Lock;
    result.sym = shifted;

    if (shifted == XK_ISO_Left_Tab && !result.reported) {
        deliver_shift_tab(shifted, ev.state, press);
        return result;
    }
    if (deliver_system_key(x.keys, code, sym, shifted, ev.state, press)) return result;
    track_modifier(x.locks, sym, press, repeat);
    return result;
}

}  // namespace

void hook_key_events(Display* d) {
    KeyEvents& keys = x11_state().keys;
    find_system_keycodes(d, keys);
    keys.original_key_press = XESetWireToEvent(d, KeyPress, key_hook);
    keys.original_key_release = XESetWireToEvent(d, KeyRelease, key_hook);
}

void service_window() {
    X11State& x = x11_state();
    if (!x.connection.display) return;
    bool lock_changed = false;
    XKeyEvent ev;
    while (x.keys.queue.pop(ev)) lock_changed |= translate_key_event(ev).lock_changed;
    // Lock states also change while another window has the keyboard: look now and then.
    if (lock_changed || x.locks.poll_countdown == 0) {
        refresh_lock_states();
        x.locks.poll_countdown = 16;
    }
    --x.locks.poll_countdown;
}

void drain_before_key_callback() {
    X11State& x = x11_state();
    if (!x.connection.display) return;
    // The queue holds the event being reported now, perhaps after events freeglut has no
    // callback for (Pause, Break, the lock keys): hand those over first, so that a Pause
    // typed just before a key is seen before it.
    x.keys.reported_sym = NoSymbol;
    XKeyEvent ev;
    while (x.keys.queue.pop(ev)) {
        const Translated translated = translate_key_event(ev);
        if (translated.reported) {
            x.keys.reported_sym = translated.sym;
            break;
        }
    }
}

unsigned long reported_key_symbol() {
    return x11_state().keys.reported_sym;
}

}  // namespace ulm::x11
