// What the X11 layer's files share, private to window/: its state (in the window layer's
// WindowState) and the steps each concern offers to open_display_services and attach_window
// (window/x11_platform.cpp).
//
//   x11_close.cpp            close requests and a window destroyed from outside
//   x11_key_events.cpp       raw key events: the queue, their translation, Pause and Break
//   x11_keyboard_source.cpp  lock and modifier states for the runtime's keyboard
//   x11_errors.cpp           Xlib's error handlers
//   x11_geometry.cpp         full screen and back
//   x11_message_box.cpp      message boxes
//
// Threads: everything runs on the window thread, except the message boxes (any thread, each on
// its own display connection), the keyboard source's getters (frame_thread) and the error
// handlers (the thread whose connection failed).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#undef min
#undef max

#include "runtime/keyboard.h"
#include "runtime/platform.h"
#include "window/key_queue.h"
#include "window/window_state.h"

namespace ulm::x11 {

// An Xlib wire-to-event converter, which the hooks below wrap.
using WireHook = Bool (*)(Display*, XEvent*, xEvent*);

// The lock and modifier states of the X keyboard, cached by the window thread from the key events
// and the XKB indicators.
using X11KeyboardSource = CachedKeyboardSource;

// freeglut's connection and window; window thread (the error handlers compare the connection
// only after ruling out a message box's).
struct Connection {
    // The connection that checked the display, held until freeglut has opened its own (window
    // thread): see open_display_services.
    Display* check = nullptr;
    Display* display = nullptr;
    Window window = 0;
    // The same window for the message boxes to stay above (any thread); 0 before it exists.
    std::atomic<unsigned long> owner_window{0};
};

// Window thread (the hooks run on it, inside Xlib), except where a field says otherwise.
struct CloseHooks {
    Atom wm_protocols = None;
    Atom wm_delete_window = None;
    WireHook original_client_message = nullptr;
    WireHook original_destroy_notify = nullptr;
    // Set by the destroy hook, read by the error handlers (any thread).
    std::atomic<bool> window_destroyed{false};
};

// Window thread only (the key hook runs on it, inside Xlib).
struct KeyEvents {
    WireHook original_key_press = nullptr;
    WireHook original_key_release = nullptr;
    KeyEventQueue<XKeyEvent, 128> queue;
    // Keycodes whose unshifted symbol is Pause or Break, found when the window is attached: the
    // hook runs under Xlib's lock and cannot look symbols up itself.
    std::array<bool, 256> system_keycode{};
    std::array<std::uint32_t, 256> system_key_down{};  // keycode -> Pause/Break code at press
    std::array<bool, 256> keycode_down{};
    // The symbol of the key event freeglut is reporting now, NoSymbol when it was not found.
    KeySym reported_sym = NoSymbol;
};

// The keyboard source's atomics are shared as described there; the rest is the window thread's.
struct LockKeys {
    X11KeyboardSource source;
    int caps_indicator = -1, num_indicator = -1;  // XKB indicator indices, -1 when not named
    unsigned poll_countdown = 0;                  // redisplay ticks until the next look
};

// Window thread only.
struct Geometry {
    enum class Step { Idle, FullScreen, Restore };
    Step next_step = Step::Idle;
    bool window_manager = false;
    int saved_x = 0, saved_y = 0;
    int restore_width = 0, restore_height = 0;
};

struct X11State {
    Connection connection;
    CloseHooks close;
    KeyEvents keys;
    LockKeys locks;
    Geometry geometry;
    // Xlib's handler before ours: written on the window thread while the handlers are installed,
    // read by ours for the errors that are not theirs to forgive.
    std::atomic<XErrorHandler> original_error_handler{nullptr};
    // Window thread: from the display check until the window is attached, an X error means the
    // display cannot be used (a GL driver that did not load, a context the server refused).
    // The first one is kept here for the start's one-line failure instead of Xlib's dump.
    bool starting = true;
    std::string start_error;
};

// The X11 part of the installed window state (see window/window_state.h for who may call).
inline X11State& x11_state() {
    return *window_state().x11;
}

// x11_close.cpp: WM_DELETE_WINDOW and DestroyNotify hooks on freeglut's connection.
void hook_close_requests(Display* d);

// x11_key_events.cpp: the key hooks and the Pause/Break keycodes.
void hook_key_events(Display* d);

// x11_keyboard_source.cpp: finds the lock indicators, reads the first states and makes the
// source the runtime's keyboard; refresh_lock_states looks again.
void attach_keyboard_source(Display* d);
void refresh_lock_states();

// x11_errors.cpp. Xlib's handlers are process-wide: ours go in before freeglut starts and again
// after it installed its own. A thread inside a message box marks itself so that its errors
// never end the process.
void install_error_handlers();
void set_in_message_box(bool inside);

// x11_geometry.cpp: whether a window manager runs, which decides how full screen is reached.
void detect_window_manager(Display* d);

// x11_message_box.cpp: the boxes on X, stateless; never destroyed, like the runtime's other
// platform services.
MessageBoxes& x11_message_boxes();

}  // namespace ulm::x11
