// The window layer's mutable state, private to window/. One WindowState lives in the owner slot
// of the Runtime the window layer was handed (rt.window): run_window installs it on the window
// thread, after the start-up made the runtime fresh and before it publishes the X11 message boxes
// (the release store of rt.boxes), which is how any other thread comes to read it.
//
// The Runtime itself: freeglut's callbacks and Xlib's hooks and handlers take no pointer of
// ours, so the window layer keeps the one Runtime it was handed by run_window here, and only
// here (window_runtime()). A process shows one window, so there is one such reference; it is
// set once, before the first callback or hook can run, and never changes.
//
// Each field says which thread uses it. Fields that only the window thread touches are plain;
// the ones other threads read are atomics.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "runtime/runtime.h"

namespace ulm {

namespace x11 {
struct X11State;  // window/x11_internal.h
}

// Where the window thread is in the process's end: running, asked to park by the thread that
// ends the process, parked at the top of a freeglut callback.
enum class ExitPhase : int { Running, ProcessEnding, Parked };

struct WindowState final : WindowLayerState {
    WindowState();
    ~WindowState() override;

    // Written by the exit handler on whichever thread ends the process, read and answered by the
    // window thread.
    std::atomic<ExitPhase> exit_phase{ExitPhase::Running};
    // Set by run_window before it registers the exit handler that reads it (any thread).
    std::thread::id window_thread;

    // Window thread only.
    bool has_framebuffer_object = false;  // only off-screen targets would need it
    bool projection_valid = false;        // cleared by on_reshape
    // The window's client size as the last reshape reported it.
    std::int32_t window_width = 640;
    std::int32_t window_height = 400;
    // A window change was asked for and its reshape has not come yet: no further change meanwhile.
    bool reshape_pending = false;
    // Reshaped since the last drawing: the next redisplay tick draws.
    bool window_resized = false;
    // The page texture (0: none) and its stored, possibly padded, size.
    std::uint32_t page_texture = 0;
    std::int32_t texture_width = 0, texture_height = 0;
    bool texture_mipmapped = false;  // the gluBuild2DMipmaps fallback filters linearly
    bool presenting = false;         // inside present_frame: a nested call draws nothing
    bool frame_drawn = false;        // the driver has drawn its first frame

    // The X11 layer's part; its fields say their threads.
    std::unique_ptr<x11::X11State> x11;
};

// Window thread, once at start-up: keeps `rt` as the window layer's Runtime and installs a fresh
// WindowState in rt.window.
void install_window_state(Runtime& rt);
// The Runtime run_window was handed, for the callbacks and hooks that are given none (any thread
// that reached the window layer's state as described above).
Runtime& window_runtime();
// The installed state (any thread that reached it as described above).
WindowState& window_state();
// nullptr before install_window_state: for Xlib's process-wide handlers, which may be called
// whatever the runtime holds.
WindowState* find_window_state();

}  // namespace ulm
