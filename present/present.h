// Presentation: turns the display page into frames, and tells the window what to draw and how.
//
// Owns
//   - PresentState: the frame table (present/frame_table.h), auto_display, page_lock,
//     force_rebuild, previous_frame_valid, the frame count and frame_thread's build cache; and
//     the window thread's presentation state (window size, display mode, page texture).
//   - build_frame (a frame from the page), the page-lock protocol, the display-mode cycle, and
//     the arithmetic of where a frame goes in a window (destination_rectangle, the padding).
//   present/ knows pages and frames, but not the window system, OpenGL or the runtime: it gets
//   the page and the stop flag it needs as arguments.
//
// Threads
//   - frame_thread: build_frame (reads the display page without a lock) and count_frame_pass;
//     the build side of the frame table.
//   - window thread: request_next_display_mode (Alt+Enter), redraw_needed, finish_presentation,
//     the show side of the frame table, and the window-thread fields below.
//   - program thread: acquire_page_lock / release_page_lock around a change of the display
//     page's identity or size; page_replaced; the auto_display verbs.
//   - starting thread: frame_thread_starting, before the program thread runs.
//   Apart from the window thread's own fields, nobody outside present/ writes PresentState's
//   fields; they go through the verbs below.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "present/frame_table.h"

namespace ulm {

struct ScreenImage;

enum DisplayMode : std::int32_t { Windowed = 0, FullScreenStretched = 1, FullScreenAspect = 2 };

struct PresentState {
    FrameTable frames;

    // 1 automatic, -1 build one more frame then 0, 0 on request only.
    std::atomic<std::int32_t> auto_display{1};
    // 0 free, 1 requested by the program thread, 2 granted by frame_thread.
    std::atomic<std::int32_t> page_lock{0};
    std::atomic<bool> force_rebuild{false};
    std::atomic<bool> previous_frame_valid{false};
    std::atomic<std::uint32_t> frame_count{0};
    std::atomic<bool> frame_thread_started{false};

    // frame_thread's build cache: the page bytes and palette as last converted.
    std::vector<std::uint8_t> cache_pixels;
    std::array<std::uint32_t, 256> cache_palette{};

    // Window-thread state (mode_request and smooth_scaling are also set from key_down).
    std::int32_t window_width = 640;
    std::int32_t window_height = 400;
    std::atomic<std::int32_t> display_mode{Windowed};
    std::atomic<std::int32_t> smooth_scaling{0};
    std::atomic<std::int32_t> mode_request{-1};
    std::int32_t reshape_pending = 0;
    std::int32_t window_resized = 0;
    std::uint32_t page_texture = 0;
    std::int32_t texture_width = 0, texture_height = 0;  // stored (possibly padded) size
    bool busy = false;
    // The last picture was drawn while the program was suspended and so never swapped in: the
    // window still shows an older one until the next redraw after the resume.
    bool unswapped_picture = false;
};

// ---------------------------------------------------------------------------------------------
// The verbs other layers use; nobody outside present/ writes PresentState's fields.
// ---------------------------------------------------------------------------------------------
// Program thread, after the display page was replaced or resized: the next build must not
// compare against the previous frame.
inline void page_replaced(PresentState& p) {
    p.previous_frame_valid.store(false, std::memory_order_release);
}
// How frame_thread builds frames: 1 automatically, -1 one more frame and then on request only,
// 0 on request only.
enum AutoDisplay : std::int32_t {
    kBuildOnRequest = 0,
    kBuildAutomatically = 1,
    kBuildLastFrame = -1
};
// Program thread: frames are built continuously from now on; returns the previous setting.
inline AutoDisplay build_frames_continuously(PresentState& p) {
    return static_cast<AutoDisplay>(
        p.auto_display.exchange(kBuildAutomatically, std::memory_order_acq_rel));
}
// Program thread: one more frame shows what is on the page now, then frames are built on request
// only again. last_frame_pending tells whether frame_thread has not built it yet.
inline void build_last_frame(PresentState& p) {
    p.auto_display.store(kBuildLastFrame, std::memory_order_release);
}
inline bool last_frame_pending(const PresentState& p) {
    return p.auto_display.load(std::memory_order_acquire) == kBuildLastFrame;
}
inline bool frames_built_automatically(const PresentState& p) {
    return p.auto_display.load(std::memory_order_acquire) != kBuildOnRequest;
}

// Starting thread, before the program thread runs: from now on a change of the display page
// waits for frame_thread's grant of page_lock instead of racing its first build.
inline void frame_thread_starting(PresentState& p) {
    p.frame_thread_started.store(true, std::memory_order_release);
}

// Program thread: around a change of the display page's identity, size, text grid or font.
// Both do nothing unless auto_display is non-zero and frame_thread has been started. The
// acquisition waits for frame_thread's grant (about 32 ms at most) and gives up once `stop` is
// set, since a stopping runtime grants nothing any more.
void acquire_page_lock(PresentState& p, const std::atomic<std::uint8_t>& stop);
void release_page_lock(PresentState& p);

// ---------------------------------------------------------------------------------------------
// frame_thread
// ---------------------------------------------------------------------------------------------
enum class BuildResult {
    Built,        // a new Ready frame
    Unchanged,    // the page was as last built: the claimed frame went back to Empty
    PageLocked,   // the program thread holds page_lock: nothing was looked at
    NoFreeFrame,  // every frame was Building or Showing: nothing changed
};
// Grants a pending page_lock request, then, unless the lock is held, claims a frame and fills
// it from `display_page` when the page changed since the last build (or must be rebuilt). The
// pointer is read only once the lock shows the page is not being replaced, which is why it is
// passed by reference. A build while auto_display asks for one last frame returns frame
// building to on-request.
BuildResult build_frame(PresentState& p, ScreenImage* const& display_page);
// One pass of frame_thread that had its turn to build, whether or not it built: the count
// drives the text cursor's blink phase.
inline void count_frame_pass(PresentState& p) {
    p.frame_count.fetch_add(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------
// Window thread
// ---------------------------------------------------------------------------------------------
// Alt+Enter: windowed, stretched nearest, stretched linear, preserved aspect nearest, preserved
// aspect linear, and round again.
void request_next_display_mode(PresentState& p);
// Whether the window has something new to show: a newer frame, a change of its size or
// presentation, or a picture held back while suspended once the program runs again.
bool redraw_needed(PresentState& p, bool suspended);
// The bookkeeping after a drawing; true when the buffers are to be swapped (not while
// suspended: the window keeps its last image then).
bool finish_presentation(PresentState& p, bool suspended);

// Where the page goes in the window: left, top, right, bottom in window pixels (inclusive), the
// scale factors, the bars around it and the filtering.
struct DestinationRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    float scale_x = 1.0f, scale_y = 1.0f;
    std::int32_t bar_mode = 0;  // 0 none, 1 bars left and right, 2 bars above and below
    bool linear = false;
};
DestinationRect destination_rectangle(std::int32_t window_width, std::int32_t window_height,
                                      std::int32_t frame_width, std::int32_t frame_height,
                                      std::int32_t display_mode, std::int32_t smooth_scaling);

// A frame widened to power-of-two sides for OpenGL implementations that refuse other sizes: the
// last column is repeated once to its right and the last row once below, the rest is zero.
struct PaddedPixels {
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0, height = 0;
};
std::int32_t next_power_of_two(std::int32_t n);  // n itself when it is one; n >= 1
PaddedPixels pad_to_power_of_two(const std::uint32_t* pixels, std::int32_t width,
                                 std::int32_t height);

}  // namespace ulm
