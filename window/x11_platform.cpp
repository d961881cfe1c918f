// The X11 layer's start-up: the display services before freeglut starts, then the hooks and
// states of each concern once its window exists. See window/x11_platform.h; the concerns live in
// the files that window/x11_internal.h lists.
#include "window/x11_platform.h"

#include <cstdlib>
#include <string>

#include <GL/glx.h>
#include <X11/XKBlib.h>

#include "window/x11_internal.h"

namespace ulm::x11 {

bool open_display_services(std::string& failure) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        failure = "no display: DISPLAY is not set";
        return false;
    }
    Display* d = XOpenDisplay(name);
    if (!d) {
        failure = std::string("cannot open display '") + name + "'";
        return false;
    }
    // Kept open until freeglut has connected: a server whose only client this is resets when
    // the client goes, and freeglut's own open would then race the reset and fail.
    x11_state().connection.check = d;
    install_error_handlers();
    // The pointer is read by other threads; store it as one atomic word.
    window_runtime().boxes.store(&x11_message_boxes(), std::memory_order_release);
    return true;
}

void close_display_check() {
    Connection& connection = x11_state().connection;
    if (connection.check) XCloseDisplay(connection.check);
    connection.check = nullptr;
}

const std::string& start_error() {
    return x11_state().start_error;
}

bool starting() {
    return x11_state().starting;
}

void attach_window() {
    x11_state().starting = false;
    Connection& connection = x11_state().connection;
    connection.display = glXGetCurrentDisplay();
    connection.window = glXGetCurrentDrawable();
    if (!connection.display || !connection.window) return;
    Display* d = connection.display;
    connection.owner_window.store(connection.window, std::memory_order_release);

    install_error_handlers();
    hook_close_requests(d);
    hook_key_events(d);
    // A held key repeats as presses with one release at the end, like a PC keyboard.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);
    attach_keyboard_source(d);
    detect_window_manager(d);
}

}  // namespace ulm::x11
