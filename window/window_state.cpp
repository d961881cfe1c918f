// The window layer's state in the Runtime's owner slot. See window/window_state.h.
#include "window/window_state.h"

#include "window/x11_internal.h"

namespace ulm {

WindowState::WindowState() : x11(std::make_unique<x11::X11State>()) {}
WindowState::~WindowState() = default;

namespace {
// The window layer's one reference to its Runtime (see window/window_state.h). Atomic because
// Xlib's error handlers may run on any thread; stored once before any of them can.
std::atomic<Runtime*> handed_runtime{nullptr};
}  // namespace

void install_window_state(Runtime& rt) {
    rt.window = std::make_unique<WindowState>();
    handed_runtime.store(&rt, std::memory_order_release);
}

Runtime& window_runtime() {
    return *handed_runtime.load(std::memory_order_acquire);
}

WindowState& window_state() {
    return static_cast<WindowState&>(*window_runtime().window);
}

WindowState* find_window_state() {
    Runtime* rt = handed_runtime.load(std::memory_order_acquire);
    return rt ? static_cast<WindowState*>(rt->window.get()) : nullptr;
}

}  // namespace ulm
