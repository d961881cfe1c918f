// The browser's window layer: the page's canvas, keys, message boxes and the end of the run.
//
// Threads
//   - run_web_page and every browser callback (animation frames, keys, the dialog's buttons):
//     the page's main thread, which never waits. It returns to the browser at once.
//   - The run itself is the headless host's (runtime/lifecycle.h): a starter thread (a web
//     worker) does the start-up, which waits for the next whole second, then joins the program,
//     event-timer and frame threads (workers too) and marks the run ended.
//   - The message boxes: asked on any runtime thread, which waits in its worker for the answer
//     the main thread's dialog gives.
//   - The keyboard source: written by the main thread, read by frame_thread (atomics).
// All state is one WebPage in the Runtime's window slot; the browser's callbacks get a pointer to
// it as their user data, so nothing here is process-wide.
#pragma once

#include "runtime/lifecycle.h"

namespace ulm {

struct Runtime;

// Attaches the page to the canvas "#screen", starts the run of `body` on `rt` and returns; the
// page then lives on its callbacks. 1 when the canvas has no WebGL (the page says so).
int run_web_page(Runtime& rt, ProgramBody body);

}  // namespace ulm
