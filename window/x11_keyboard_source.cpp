// The lock and modifier states of the X keyboard for the runtime (runtime/keyboard.h): cached
// in atomics by the window thread, read by frame_thread.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "runtime/keyboard.h"
#include "window/x11_internal.h"

namespace ulm::x11 {

namespace {

int named_indicator(Display* d, const char* name, bool* on) {
    const Atom atom = XInternAtom(d, name, True);
    int index = -1;
    Bool state = False;
    if (atom == None || !XkbGetNamedIndicator(d, atom, &index, &state, nullptr, nullptr)) {
        return -1;
    }
    if (on) *on = state;
    return index;
}

}  // namespace

void refresh_lock_states() {
    X11State& x = x11_state();
    Display* d = x.connection.display;
    LockKeys& locks = x.locks;
    unsigned int bits = 0;
    if (locks.caps_indicator >= 0 && locks.num_indicator >= 0 &&
        XkbGetIndicatorState(d, XkbUseCoreKbd, &bits) == Success) {
        locks.source.caps.store(((bits >> locks.caps_indicator) & 1) != 0,
                                std::memory_order_release);
        locks.source.num.store(((bits >> locks.num_indicator) & 1) != 0, std::memory_order_release);
        return;
    }
    // A keymap without those indicator names: the locked modifiers say the same.
    XkbStateRec state;
    if (XkbGetState(d, XkbUseCoreKbd, &state) != Success) return;
    const unsigned num_mask = XkbKeysymToModifiers(d, XK_Num_Lock);
    locks.source.caps.store((state.locked_mods & LockMask) != 0, std::memory_order_release);
    locks.source.num.store(num_mask != 0 && (state.locked_mods & num_mask) != 0,
                           std::memory_order_release);
}

void attach_keyboard_source(Display* d) {
    LockKeys& locks = x11_state().locks;
    bool scroll_on = false;
    locks.caps_indicator = named_indicator(d, "Caps Lock", nullptr);
    locks.num_indicator = named_indicator(d, "Num Lock", nullptr);
    named_indicator(d, "Scroll Lock", &scroll_on);
    locks.source.scroll.store(scroll_on, std::memory_order_release);
    refresh_lock_states();
    set_keyboard_source(window_runtime(), &locks.source);
}

}  // namespace ulm::x11
