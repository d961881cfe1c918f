/*
 * Passes the three DisplayFrames between the builder and the window under one mutex. begin_build
 * claims a frame and stamps it with the next order from frame_order_. publish or drop then ends
 * that build and records its order in last_built_order_. take_frame_to_show promotes the
 * highest-ordered Ready frame to Showing and frees older ones. Orders come from a single fetch_add
 * and only grow, so comparing orders is how each side tells which picture is newest.
 */
#include "present/frame_table.h"

#include <algorithm>

namespace ulm {

int FrameTable::begin_build() {
    std::lock_guard<std::mutex> lock(frame_choice_lock_);
    const std::int64_t newest_possible = frame_order_.load(std::memory_order_relaxed);
    int chosen = -1;
    // The first pass picks the oldest Ready frame. The order bound holds for every frame stamped
    // so far, since each one took its order from an earlier fetch_add.
    for (int i = 0; i < kFrameCount; ++i) {
        const DisplayFrame& f = frames_[i];
        if (f.state.load(std::memory_order_relaxed) == FrameState::Ready &&
            f.order < newest_possible && (chosen < 0 || f.order < frames_[chosen].order)) {
            chosen = i;
        }
    }
    // An Empty frame, when one exists, overrides the Ready choice. Scanning downward makes the
    // highest-numbered Empty frame win.
    for (int i = kFrameCount - 1; i >= 0; --i) {
        if (frames_[i].state.load(std::memory_order_relaxed) == FrameState::Empty) {
            chosen = i;
            break;
        }
    }
    if (chosen < 0) return -1;
    DisplayFrame& f = frames_[chosen];
    f.state.store(FrameState::Building, std::memory_order_release);
    // Renumbering keeps a reused Ready frame from being shown half-built. For example, with
    // Showing at 3, Ready at 4 and 5, and frame_order_ at 6, the frame at 4 becomes Building at 6,
    // so the window takes 5 next.
    f.order = frame_order_.fetch_add(1, std::memory_order_acq_rel);
    return chosen;
}

void FrameTable::publish(int frame) {
    std::lock_guard<std::mutex> lock(frame_choice_lock_);
    DisplayFrame& f = frames_[frame];
    f.state.store(FrameState::Ready, std::memory_order_release);
    last_built_order_.store(f.order, std::memory_order_release);
}

void FrameTable::drop(int frame) {
    std::lock_guard<std::mutex> lock(frame_choice_lock_);
    DisplayFrame& f = frames_[frame];
    // Only a Building frame is dropped, so a repeated drop changes nothing.
    if (f.state.load(std::memory_order_relaxed) != FrameState::Building) return;
    last_built_order_.store(f.order, std::memory_order_release);
    f.state.store(FrameState::Empty, std::memory_order_release);
}

const DisplayFrame* FrameTable::take_frame_to_show(bool& is_new) {
    std::lock_guard<std::mutex> lock(frame_choice_lock_);
    DisplayFrame* shown = nullptr;
    for (DisplayFrame& f : frames_) {
        if (f.state.load(std::memory_order_relaxed) == FrameState::Showing) shown = &f;
    }
    DisplayFrame* best = nullptr;
    // The search starts from the shown frame's order, or 0 when nothing is shown, so only a
    // strictly newer Ready frame can replace it.
    std::int64_t best_order = shown ? shown->order : 0;
    for (DisplayFrame& f : frames_) {
        if (f.state.load(std::memory_order_relaxed) == FrameState::Ready && f.order > best_order) {
            best = &f;
            best_order = f.order;
        }
    }
    if (!best) best = shown;
    is_new = best != shown;
    if (!best || !is_new) return best;
    // The previous Showing frame is also freed here, since its order is below the new pick's.
    for (DisplayFrame& f : frames_) {
        const FrameState state = f.state.load(std::memory_order_relaxed);
        if (f.order < best->order && (state == FrameState::Ready || state == FrameState::Showing)) {
            f.state.store(FrameState::Empty, std::memory_order_release);
        }
    }
    best->state.store(FrameState::Showing, std::memory_order_release);
    return best;
}

bool FrameTable::newer_frame_ready() const {
    std::lock_guard<std::mutex> lock(frame_choice_lock_);
    // Starting at -1 lets any Ready frame count as newer when nothing is on show.
    std::int64_t shown_order = -1;
    for (const DisplayFrame& f : frames_) {
        if (f.state.load(std::memory_order_relaxed) == FrameState::Showing) {
            shown_order = std::max(shown_order, f.order);
        }
    }
    return std::any_of(frames_.begin(), frames_.end(), [&](const DisplayFrame& f) {
        return f.state.load(std::memory_order_relaxed) == FrameState::Ready &&
               f.order > shown_order;
    });
}

FrameState FrameTable::state(int frame) const {
    return frames_[frame].state.load(std::memory_order_acquire);
}

std::int64_t FrameTable::order(int frame) const {
    std::lock_guard<std::mutex> lock(frame_choice_lock_);
    return frames_[frame].order;
}

// This takes no lock of its own; both callers hold frame_choice_lock_.
const DisplayFrame* FrameTable::newest_shown_or_ready() const {
    const DisplayFrame* newest = nullptr;
    for (const DisplayFrame& f : frames_) {
        const FrameState state = f.state.load(std::memory_order_relaxed);
        if ((state == FrameState::Ready || state == FrameState::Showing) &&
            (!newest || f.order > newest->order)) {
            newest = &f;
        }
    }
    return newest;
}

std::int64_t FrameTable::newest_frame_order() const {
    std::lock_guard<std::mutex> lock(frame_choice_lock_);
    const DisplayFrame* newest = newest_shown_or_ready();
    return newest ? newest->order : 0;
}

FrameCopy FrameTable::newest_frame() const {
    std::lock_guard<std::mutex> lock(frame_choice_lock_);
    FrameCopy copy;
    if (const DisplayFrame* newest = newest_shown_or_ready()) {
        copy.width = newest->width;
        copy.height = newest->height;
        copy.order = newest->order;
        // Only width x height pixels are copied, because the vector can be larger, left over from
        // a bigger earlier frame.
        copy.pixels.assign(
            newest->pixels.begin(),
            newest->pixels.begin() + static_cast<std::ptrdiff_t>(newest->width) * newest->height);
    }
    return copy;
}

}  // namespace ulm
