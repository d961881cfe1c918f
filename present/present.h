// Frame presentation: turns the display page into what the window shows.
//
// Owns
//   - The three DisplayFrames and their FrameState protocol, the frame counters, auto_display,
//     page_lock, force_rebuild, previous_frame_valid and frame_thread's build cache.
//   - The window-thread state: window size, display mode, page texture (window/window.cpp).
//
// Threads
//   - frame_thread: build_frame (reads the display page without a lock), writes only frames in
//     state Building.
//   - window thread: present_frame, redisplay_tick, on_reshape, request_next_display_mode; reads only
//     the frame in state Showing. The choice-and-mark steps of both sides run under
//     frame_choice_lock so that no frame changes owner half-way.
//   - program thread: acquire_page_lock / release_page_lock around a change of the display
//     page's identity or size; auto_display is set by input_fields and end_program.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ulm {

enum FrameState : std::int32_t { Empty = 1, Building = 2, Ready = 3, Showing = 4 };

struct DisplayFrame {
    std::atomic<std::int32_t> state{Empty};
    std::int64_t order = 0;
    // width x height pixels, each 0xAARRGGBB (bytes blue, green, red, alpha in memory).
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t capacity = 0;  // bytes; only grows
};

enum DisplayMode : std::int32_t { Windowed = 0, FullScreenStretched = 1, FullScreenAspect = 2 };

struct PresentState {
    std::array<DisplayFrame, 3> frames;
    std::mutex frame_choice_lock;

    std::atomic<std::int64_t> frame_order{1};
    std::atomic<std::int64_t> last_built_order{0};
    std::int64_t last_shown_order = 0;  // window thread only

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
enum AutoDisplay : std::int32_t { kBuildOnRequest = 0, kBuildAutomatically = 1, kBuildLastFrame = -1 };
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

// Program thread: around a change of the display page's identity, size, text grid or font.
// Both do nothing unless auto_display is non-zero and frame_thread has been started.
void acquire_page_lock();
void release_page_lock();

}  // namespace ulm

namespace ulm {

// frame_thread's body: tick count, frame builds every second pass, lock-key mirroring on the
// others, and the exit checks that start shutdown.
void frame_thread_main();
void build_frame();
// Window thread (Alt+Enter from key_down): windowed, stretched nearest, stretched linear,
// preserved aspect nearest, preserved aspect linear, and round again.
void request_next_display_mode(PresentState& p);

// Where the page goes in the window: left, top, right, bottom in window pixels (inclusive), the
// scale factors, the bars around it and the filtering (window/window.cpp).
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

// The window side of the frame table (window thread; window/window.cpp). Every look at the
// frames' states and orders happens under frame_choice_lock, since frame_thread may renumber a
// Ready frame at any time.
//   take_frame_to_show: picks the newest Ready frame (or keeps the Showing one) and marks the
//     states. Returns the frame to draw or -1; is_new tells whether it replaces the one on show.
//   redraw_needed: whether the window has something new to show: a newer frame, a change of
//     its size or presentation, or a picture held back while suspended once the program runs.
//   finish_presentation: the bookkeeping after a drawing; true when the buffers are to be
//     swapped (not while suspended: the window keeps its last image then).
int take_frame_to_show(PresentState& p, bool& is_new);
bool redraw_needed(PresentState& p, bool suspended);
bool finish_presentation(PresentState& p, std::int64_t built_order, bool suspended);

}  // namespace ulm
