// The frame table: the three DisplayFrames between frame_thread's builds and the window's
// redisplay passes, and the lock under which either side changes who owns a frame.
//
// A frame is Empty (free), Building (frame_thread fills it), Ready (a finished picture waiting to
// be shown) or Showing (the window draws from it). Three frames let the builder always find one
// that is neither on show nor the newest waiting, so neither side ever waits for the other.
//
// Threads
//   - Build side (frame_thread only): begin_build, building, publish, drop. Only the build side
//     reads or writes a Building frame's pixels, so the conversion runs without the lock.
//   - Show side (the window thread only): take_frame_to_show, newer_frame_ready. Only the
//     Showing frame's pixels are read there; a Showing frame is never chosen for a build.
//   - Any thread: the observers at the bottom.
//   Every choice of a frame and every change of a state or order happens under
//   frame_choice_lock_, since the build side may renumber a Ready frame at any time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ulm {

enum class FrameState : std::int32_t { Empty = 1, Building = 2, Ready = 3, Showing = 4 };

struct DisplayFrame {
    std::atomic<FrameState> state{FrameState::Empty};
    std::int64_t order = 0;  // build order; higher is newer
    // width x height pixels, each 0xAARRGGBB (bytes blue, green, red, alpha in memory).
    std::vector<std::uint32_t> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t capacity = 0;  // bytes; only grows
};

// A copy of one DisplayFrame, taken under the table's lock.
struct FrameCopy {
    std::int32_t width = 0, height = 0;
    std::int64_t order = 0;
    std::vector<std::uint32_t> pixels;  // 0xAARRGGBB
    bool empty() const { return pixels.empty(); }
};

class FrameTable {
  public:
    static constexpr int kFrameCount = 3;

    // ----- Build side ---------------------------------------------------------------------------
    // Claims a frame and marks it Building with the next build order: the highest-numbered Empty
    // frame, else the oldest Ready one (renumbered as the newest, so the window never takes it
    // half-built). -1 when every frame is Building or Showing.
    int begin_build();
    // The frame `begin_build` claimed, to be filled without the lock.
    DisplayFrame& building(int frame) { return frames_[frame]; }
    // The claimed frame holds a new picture: Ready, and the newest built.
    void publish(int frame);
    // The page was unchanged: the claimed frame goes back to Empty, and the build order still
    // counts it as built, so the window is redrawn with the frame it already shows.
    void drop(int frame);

    // ----- Show side ----------------------------------------------------------------------------
    // Picks the newest Ready frame, or keeps the Showing one when none is newer. A newly picked
    // frame becomes Showing and every older Ready or Showing frame goes back to Empty. Returns
    // the frame to draw (nullptr when nothing was ever built); is_new tells whether it replaces
    // the one on show.
    const DisplayFrame* take_frame_to_show(bool& is_new);
    // Whether a Ready frame newer than the one on show waits.
    bool newer_frame_ready() const;

    // ----- Observers ----------------------------------------------------------------------------
    FrameState state(int frame) const;
    std::int64_t order(int frame) const;
    // The order the next claimed frame gets, and the last one built (published or dropped).
    std::int64_t next_order() const { return frame_order_.load(std::memory_order_acquire); }
    std::int64_t last_built_order() const {
        return last_built_order_.load(std::memory_order_acquire);
    }
    // The newest Ready or Showing frame: its order (0 when none), or a copy of it (empty when
    // none). Under the lock no frame can become Building, so the pixels hold still meanwhile.
    std::int64_t newest_frame_order() const;
    FrameCopy newest_frame() const;
    // A frame's pixels and size, for a thread that knows nobody builds into it meanwhile (the
    // frame it shows, or any frame while frame_thread is not running).
    const DisplayFrame& frame(int frame) const { return frames_[frame]; }

  private:
    const DisplayFrame* newest_shown_or_ready() const;  // under frame_choice_lock_

    std::array<DisplayFrame, kFrameCount> frames_;
    mutable std::mutex frame_choice_lock_;
    std::atomic<std::int64_t> frame_order_{1};
    std::atomic<std::int64_t> last_built_order_{0};
};

}  // namespace ulm
