// The window: freeglut and the X11 layer under it, the top of the program.
//
// Owns the window thread (the process's main thread) and everything that needs a display: the
// OpenGL context and page texture, the freeglut callbacks, the X11 close hooks, key events,
// lock-key states, full-screen geometry and message boxes (window/x11_platform.h, private).
//
// Threads: everything here runs on the window thread, except the X11 message boxes, which any
// thread may show (each on its own display connection).
#pragma once

namespace ulm {

// freeglut start-up and event loop on the calling (main) thread. Returns 1 at once when no
// display or display mode is available; otherwise does not return. Give it to start_runtime
// (runtime/lifecycle.h) as the window to run once the runtime threads are going.
int run_window(int argc, char** argv);

// The window's freeglut callbacks (window thread).
void present_frame();
void redisplay_tick(int value);
void on_reshape(int width, int height);

}  // namespace ulm
