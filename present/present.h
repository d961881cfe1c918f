// Presentation: turns the display page into frames, and tells the window what to draw and how.
//
// Owns
//   - PresentState: the frame table (present/frame_table.h), auto_display, page_lock,
//     force_rebuild, previous_frame_valid, the frame count and frame_thread's build cache; and
//     the display mode and its pending request. The window's own state (its size, the page
//     texture, the reshape flags) is the window layer's.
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

// How the window shows the page: in a window of the page's size, or full screen stretched over
// the whole screen or keeping the page's aspect.
enum class DisplayMode : std::int32_t {
    Windowed = 0,
    FullScreenStretched = 1,
    FullScreenAspect = 2
};
// PresentState::mode_request while no change of the display mode is pending.
inline constexpr DisplayMode kNoModeRequest = static_cast<DisplayMode>(-1);

// How frame_thread builds frames: automatically, on request only, or one more frame and then on
// request only.
enum class AutoDisplay : std::int32_t { OnRequest = 0, Automatically = 1, LastFrame = -1 };

// The page lock's hand-over: the program thread asks, frame_thread grants at its next build,
// and the program thread frees it.
enum class PageLock : std::int32_t { Free = 0, Requested = 1, Granted = 2 };

struct PresentState {
    FrameTable frames;  // see present/frame_table.h

    // Written by the program thread (the auto_display verbs) and by frame_thread (a last frame
    // built); read by both.
    std::atomic<AutoDisplay> auto_display{AutoDisplay::Automatically};
    // Requested and freed by the program thread, granted by frame_thread.
    std::atomic<PageLock> page_lock{PageLock::Free};
    // Set by the window thread (a new display mode), cleared by frame_thread's next build.
    std::atomic<bool> force_rebuild{false};
    // Cleared by the program thread (page_replaced), set by frame_thread after a build.
    std::atomic<bool> previous_frame_valid{false};
    std::atomic<std::uint32_t> frame_count{0};      // frame_thread; any thread reads it
    std::atomic<bool> frame_thread_started{false};  // the starting thread, before the program

    // frame_thread only: its build cache, the page bytes and palette as last converted.
    std::vector<std::uint8_t> cache_pixels;
    std::array<std::uint32_t, 256> cache_palette{};

    // The display mode on show (window thread) and the next one asked for (kNoModeRequest while
    // none): requested by the window thread's key handling (Alt+Enter), carried out and cleared
    // by its redisplay. smooth_scaling goes with the request: linear filtering when scaled.
    std::atomic<DisplayMode> display_mode{DisplayMode::Windowed};
    std::atomic<bool> smooth_scaling{false};
    std::atomic<DisplayMode> mode_request{kNoModeRequest};
    // Window thread only. The last picture was drawn while the program was suspended and so
    // never swapped in: the window still shows an older one until the next redraw after the
    // resume.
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
// Program thread: frames are built continuously from now on; returns the previous setting.
inline AutoDisplay build_frames_continuously(PresentState& p) {
    return p.auto_display.exchange(AutoDisplay::Automatically, std::memory_order_acq_rel);
}
// Program thread: one more frame shows what is on the page now, then frames are built on request
// only again. last_frame_pending tells whether frame_thread has not built it yet.
inline void build_last_frame(PresentState& p) {
    p.auto_display.store(AutoDisplay::LastFrame, std::memory_order_release);
}
inline bool last_frame_pending(const PresentState& p) {
    return p.auto_display.load(std::memory_order_acquire) == AutoDisplay::LastFrame;
}
inline bool frames_built_automatically(const PresentState& p) {
    return p.auto_display.load(std::memory_order_acquire) != AutoDisplay::OnRequest;
}

// Starting thread, before the program thread runs: from now on a change of the display page
// waits for frame_thread's grant of page_lock instead of racing its first build.
inline void frame_thread_starting(PresentState& p) {
    p.frame_thread_started.store(true, std::memory_order_release);
}

// Program thread: around a change of the display page's identity, size, text grid or font.
// Both do nothing unless auto_display is non-zero and frame_thread has been started. The
// acquisition waits for frame_thread's grant (about 32 ms at most) and gives up once `stop` is
// set, since a stopping runtime grants nothing any more. It returns whether the page may be
// changed now: true with the lock granted (or none needed), false when it gave up. After false
// frame_thread may still be reading the page, so the caller must leave it alone, and must not
// call release_page_lock.
[[nodiscard]] bool acquire_page_lock(PresentState& p, const std::atomic<std::uint8_t>& stop);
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
// Whether the window has something new to show: a newer frame, a change of its size
// (`window_resized`, the window's own flag) or presentation, or a picture held back while
// suspended once the program runs again.
bool redraw_needed(PresentState& p, bool suspended, bool window_resized);
// The bookkeeping after a drawing; true when the buffers are to be swapped (not while
// suspended: the window keeps its last image then).
bool finish_presentation(PresentState& p, bool suspended);

// Where the page goes in the window: left, top, right, bottom in window pixels (inclusive), the
// scale factors, the bars around it and the filtering.
struct DestinationRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    float scale_x = 1.0f, scale_y = 1.0f;
    enum class Bars : std::int32_t { Neither, LeftAndRight, AboveAndBelow } bars = Bars::Neither;
    bool linear = false;
};
DestinationRect destination_rectangle(std::int32_t window_width, std::int32_t window_height,
                                      std::int32_t frame_width, std::int32_t frame_height,
                                      DisplayMode display_mode, bool smooth_scaling);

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
