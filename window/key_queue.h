// The window layer's queue of raw key events, between the Xlib hook that copies them off the
// wire and their translation on the window thread (window/x11_key_events.cpp). Single-threaded.
//
// A burst of keys arrives faster than it is translated, so the queue is bounded and drops
// ordinary keys when full: the key buffer keeps only 15 of them anyway. The keys that reach the
// program through this queue alone (Pause and Break, presses and releases) are never dropped
// for that: such an event takes the place of the newest ordinary event still queued, so that
// the order of what remains is the order of arrival.
#pragma once

#include <array>
#include <cstddef>

namespace ulm {

template <class Event, std::size_t Capacity>
class KeyEventQueue {
  public:
    // False when the event was dropped: an ordinary event with the queue full, or a kept one
    // with the queue full of kept events only.
    bool push(const Event& event, bool must_keep) {
        if (count_ == Capacity) {
            if (!must_keep || !drop_newest_ordinary()) return false;
        }
        slots_[(head_ + count_++) % Capacity] = Slot{event, must_keep};
        return true;
    }

    bool pop(Event& event) {
        if (count_ == 0) return false;
        event = slots_[head_].event;
        head_ = (head_ + 1) % Capacity;
        --count_;
        return true;
    }

    std::size_t size() const { return count_; }

  private:
    struct Slot {
        Event event{};
        bool must_keep = false;
    };

    Slot& at(std::size_t i) { return slots_[(head_ + i) % Capacity]; }

    bool drop_newest_ordinary() {
        for (std::size_t i = count_; i-- > 0;) {
            if (at(i).must_keep) continue;
            for (std::size_t j = i; j + 1 < count_; ++j) at(j) = at(j + 1);
            --count_;
            return true;
        }
        return false;
    }

    std::array<Slot, Capacity> slots_{};
    std::size_t head_ = 0, count_ = 0;
};

}  // namespace ulm
