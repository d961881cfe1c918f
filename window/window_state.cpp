// The window layer's state in the Runtime's owner slot. See window/window_state.h.
#include "window/window_state.h"

#include "window/x11_internal.h"

namespace ulm {

WindowState::WindowState() : x11(std::make_unique<x11::X11State>()) {}
WindowState::~WindowState() = default;

void install_window_state() {
    rt().window = std::make_unique<WindowState>();
}

WindowState& window_state() {
    return static_cast<WindowState&>(*rt().window);
}

WindowState* find_window_state() {
    return static_cast<WindowState*>(rt().window.get());
}

}  // namespace ulm
