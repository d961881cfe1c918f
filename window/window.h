// The window: freeglut and the X11 layer under it, the top of the program.
//
// Owns the window thread (the process's main thread) and everything that needs a display: the
// OpenGL context and page texture, the freeglut callbacks and their key decoding
// (window/glut_keys.h, window/x11_keys.h), the X11 close hooks, key events, lock-key states,
// full-screen geometry and message boxes (window/x11_platform.h). All of it is private to
// window/; its mutable state is one WindowState in the Runtime it is handed, and that Runtime is
// the one reference the window layer keeps (window/window_state.h): freeglut's callbacks take no
// pointer of ours.
//
// Threads
//   - run_window and every freeglut callback: the window thread.
//   - The X11 message boxes: any thread, each on its own display connection.
//   - The keyboard source it gives the runtime: read by frame_thread (atomics).
//   - Its exit handler: whichever thread ends the process; it parks the window thread first.
#pragma once

namespace ulm {

struct Runtime;

// freeglut start-up and event loop on the calling (main) thread. Returns 1 at once when no
// display or display mode is available; otherwise does not return. Give it to start_runtime
// (runtime/lifecycle.h) as the window to run once the runtime threads are going.
int run_window(Runtime& rt, int argc, char** argv);

// The window's freeglut callbacks (window thread).
void present_frame();
void redisplay_tick(int value);
void on_reshape(int width, int height);

}  // namespace ulm
