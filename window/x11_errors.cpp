// Xlib's error handlers: a message box's connection must never end the process through Xlib's
// default handlers, nor must freeglut's after its window was destroyed from outside.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "runtime/lifecycle.h"
#include "window/x11_internal.h"

namespace ulm::x11 {

namespace {

// Per thread by nature: whether this thread is running a dialog on its own connection.
thread_local bool in_message_box = false;

int error_handler(Display* d, XErrorEvent* error) {
    if (in_message_box) return 0;
    WindowState* state = find_window_state();
    if (!state) return 0;
    X11State& x = *state->x11;
    if (d == x.connection.display && x.close.window_destroyed.load(std::memory_order_acquire)) {
        return 0;
    }
    if (x.starting && std::this_thread::get_id() == state->window_thread) {
        if (x.start_error.empty()) {
            char text[256] = "";
            XGetErrorText(d, error->error_code, text, sizeof text);
            x.start_error = std::string(text) + " (request " +
                            std::to_string(static_cast<int>(error->request_code)) + "." +
                            std::to_string(static_cast<int>(error->minor_code)) + ")";
        }
        return 0;
    }
    const XErrorHandler original = x.original_error_handler.load(std::memory_order_acquire);
    return original ? original(d, error) : 0;
}

// The server went away: end like a close request, with exit code 0. Returning would let Xlib
// exit with 1, so wait here for the shutdown and end the process if it cannot finish.
int io_error_handler(Display*) {
    on_window_close(window_runtime());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::_Exit(0);
}

}  // namespace

void install_error_handlers() {
    const XErrorHandler previous = XSetErrorHandler(error_handler);
    if (previous != error_handler) {
        x11_state().original_error_handler.store(previous, std::memory_order_release);
    }
    XSetIOErrorHandler(io_error_handler);
}

void set_in_message_box(bool inside) {
    in_message_box = inside;
}

}  // namespace ulm::x11
