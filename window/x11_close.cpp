// Close requests that keep the window: WM_DELETE_WINDOW is taken out of the event stream before
// freeglut, which would destroy the window, can see it. The hooks run inside Xlib while it holds
// the connection's lock, so they only set flags.
#include "runtime/lifecycle.h"
#include "window/x11_internal.h"

namespace ulm::x11 {

namespace {

Bool client_message_hook(Display* d, XEvent* re, xEvent* ev) {
    const CloseHooks& close = x11_state().close;
    const Bool keep = close.original_client_message(d, re, ev);
    if (keep && re->xclient.message_type == close.wm_protocols && re->xclient.format == 32 &&
        static_cast<Atom>(re->xclient.data.l[0]) == close.wm_delete_window) {
        on_window_close(window_runtime());  // sets a flag, nothing else
        return False;
    }
    return keep;
}

// A window destroyed from outside (e.g. xdotool windowclose) ends the program like a close.
Bool destroy_notify_hook(Display* d, XEvent* re, xEvent* ev) {
    X11State& x = x11_state();
    const Bool keep = x.close.original_destroy_notify(d, re, ev);
    if (keep && re->xdestroywindow.window == x.connection.window) {
        x.close.window_destroyed.store(true, std::memory_order_release);
        on_window_close(window_runtime());
    }
    return keep;
}

}  // namespace

void hook_close_requests(Display* d) {
    CloseHooks& close = x11_state().close;
    close.wm_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    close.wm_delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    close.original_client_message = XESetWireToEvent(d, ClientMessage, client_message_hook);
    close.original_destroy_notify = XESetWireToEvent(d, DestroyNotify, destroy_notify_hook);
}

}  // namespace ulm::x11
